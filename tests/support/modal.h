#pragma once
// Drives modal windows from a test: an action runs on the next modal window once it is open.
#include <QWidget>
#include <functional>

namespace testsupport {

// Runs `act` on the next modal window (QApplication::activeModalWidget) once it is open. Several
// calls queue up: each acts on the next modal window in turn, so an action may open a further modal
// window that the next queued action handles. The test fails and never hangs: when no modal window
// appears within `timeoutMs`, when a window acted on is still open `timeoutMs` after its action, or
// when the test ends with actions still waiting; open modal windows are then closed.
void WhenModal(std::function<void(QWidget*)> act, int timeoutMs = 5000);

// Whether every queued action has run.
bool ModalActionsDone();

}  // namespace testsupport

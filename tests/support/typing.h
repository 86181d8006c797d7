#pragma once
// Text put into a window as the operator puts it there.
#include <QString>
#include <Qt>

class QWidget;

namespace testsupport {

// Through the clipboard and Ctrl+V.
void Paste(QWidget* w, const QString& text);
// One key event per character, as a keyboard or an input method sends it: an emoji comes whole.
void TypeEach(QWidget* w, const QString& text);
// How the window system passes on the repeats of a held key: each as a release and a press, both
// marked as repeated; or, as X11 with detectable auto-repeat does, as further presses alone, unmarked.
enum class Repeats { Marked, Unmarked };
// A key held down until the keyboard has repeated it `repeats` times: the press, the repeats, then
// the release. Each event goes to the window focused at that moment, as the keyboard's do.
void HoldKey(Qt::Key key, int repeats, Repeats style = Repeats::Marked);
// Only the repeats of a key already held down: for a press that opened a modal window.
void RepeatKey(Qt::Key key, int repeats, Repeats style = Repeats::Marked);
// The text repeated n times.
QString Times(const QString& s, int n);

}  // namespace testsupport

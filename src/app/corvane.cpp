// Program entry: the shared folders, the application object, every window once, then the event loop.
#include <QApplication>
#include <QThread>
#include <cstdlib>
#include <utility>

#include "app/forms.h"
#include "base/globals.h"
#include "core/main.h"
#include "platform/form.h"
#include "platform/lockfile.h"
#include "platform/messages.h"
#include "platform/termination.h"

namespace {

// A logout or shutdown closes the program as Close does: the main window's pending edits are stored
// and a running session is ended. Inside a dialog or other nested work the process ends right after,
// so that the command that opened it cannot go on with an answer nobody gave.
void CloseOnSignal() {
    static bool closing = false;
    if (std::exchange(closing, true)) std::_Exit(0);  // a second signal while closing ends at once
    const bool nested = QThread::currentThread()->loopLevel() > 1;
    if (mainfrm) mainfrm->Close();
    if (nested) std::_Exit(0);
    if (!plat::ExitRequested()) plat::ExitProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitFolders(QCoreApplication::applicationDirPath().toStdString());
    const auto lock = LockDataFolder();
    if (!lock) {
        plat::ShowMessage(DataFolderInUse());
        return 1;
    }
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    CreateForms(args);
    plat::OnTerminationSignal(CloseOnSignal);
    const int code = plat::RunApplication(*mainfrm);
    DestroyForms();
    return code;
}

// Program entry: the shared folders, the application object, every window once, then the event loop.
#include <QApplication>

#include "app/forms.h"
#include "base/globals.h"
#include "core/main.h"
#include "platform/form.h"
#include "platform/lockfile.h"
#include "platform/messages.h"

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
    const int code = plat::RunApplication(*mainfrm);
    DestroyForms();
    return code;
}

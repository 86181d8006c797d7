// Program entry: the shared folders, the application object, every window once, then the event loop.
#include <QApplication>

#include "app/forms.h"
#include "base/globals.h"
#include "core/main.h"
#include "platform/form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitFolders(QCoreApplication::applicationDirPath().toStdString());
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    CreateForms(args);
    const int code = plat::RunApplication(*mainfrm);
    DestroyForms();
    return code;
}

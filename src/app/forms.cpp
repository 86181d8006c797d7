#include "app/forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <cstddef>
#include <iterator>
#include <memory>

#include "base/busy.h"
#include "base/choice.h"
#include "core/about.h"
#include "core/addnet.h"
#include "core/addpeeps.h"
#include "core/config.h"
#include "core/data.h"
#include "core/editpeeps.h"
#include "core/ednet.h"
#include "core/edsession.h"
#include "core/exportdb.h"
#include "core/hist.h"
#include "core/import.h"
#include "core/main.h"
#include "core/maint.h"
#include "core/netsel.h"
#include "core/quickadd.h"
#include "core/script.h"
#include "core/warning.h"
#include "fcc/dlpath.h"
#include "fcc/dlsequencial.h"
#include "fcc/fcc.h"
#include "fcc/fccdb.h"
#include "fcc/fccres.h"
#include "fcc/licensestore.h"
#include "fcc/pickstate.h"
#include "platform/form.h"
#include "platform/messages.h"

namespace {

// F1 anywhere: the help file is not shipped, so say so rather than do nothing. Inside long work the
// note would open within it and stop it until closed: there the key is refused with a beep.
class HelpKey : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            if (plat::CommandsHeld()) {
                QApplication::beep();
                return true;
            }
            plat::ShowMessage("No help file is installed. In the Quick Search box, type a call sign and "
                              "press Enter to check a station in.");
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

std::unique_ptr<HelpKey> helpKey;

// One thing made at start: how to make it and how to free it again.
struct Entry {
    void (*create)();
    void (*destroy)();
};

template <class T, T*& Instance>
constexpr Entry Window() {
    return {[] { Instance = plat::Create<T>().release(); },
            [] {
                delete Instance;
                Instance = nullptr;
            }};
}

// The data module comes right after the main window: its tables feed the main window's controls,
// and the license subsystem reaches both through the store wired here.
void CreateDataModule() {
    dm = new Tdm;
    licstore = dm->licenseStore();
    licstore.returnToQuickSearch = [] {
        if (mainfrm) mainfrm->ReturnToQuickSearch();
    };
    mainfrm->CreateDataControls();
    // A failure leaves the log tables closed; the program goes on and later operations report.
    plat::Guard([] { dm->DataModuleCreate(); });
}

void DestroyDataModule() {
    licstore = {};
    delete dm;
    dm = nullptr;
}

// In creation order; freed in reverse.
constexpr Entry Entries[] = {
    Window<Tmainfrm, mainfrm>(),
    {CreateDataModule, DestroyDataModule},
    Window<Tcfgfrm, cfgfrm>(),
    Window<Tnetfrm, netfrm>(),
    Window<Taddnetfrm, addnetfrm>(),
    Window<Tednetfrm, ednetfrm>(),
    Window<Taddpeepfrm, addpeepfrm>(),
    Window<Tedpeepfrm, edpeepfrm>(),
    Window<Tscriptfrm, scriptfrm>(),
    Window<Tnetselfrm, netselfrm>(),
    Window<Thistfrm, histfrm>(),
    Window<Tedsesfrm, edsesfrm>(),
    Window<Taboutfrm, aboutfrm>(),
    Window<Twarnfrm, warnfrm>(),
    Window<Tmyhttp, myhttp>(),
    Window<Tresfrm, resfrm>(),
    Window<Timpdb, impdb>(),
    Window<Texportfrm, exportfrm>(),
    Window<Tfccfrm, fccfrm>(),
    Window<Tpathfrm, pathfrm>(),
    Window<Tbusyfrm, busyfrm>(),
    Window<Tstatefrm, statefrm>(),
    Window<Tchoosefrm, choosefrm>(),
    Window<Tquickfrm, quickfrm>(),
    Window<Tdlfrm, dlfrm>(),
};

// How many entries of the list have been made (or begun: a failed one frees what it got).
std::size_t created = 0;

}  // namespace

void CreateForms(const QStringList& args) {
    commandLine = args;
    helpKey = std::make_unique<HelpKey>();
    qApp->installEventFilter(helpKey.get());
    while (created < std::size(Entries)) Entries[created++].create();
}

void DestroyForms() {
    while (created > 0) Entries[--created].destroy();
    if (helpKey) qApp->removeEventFilter(helpKey.get());
    helpKey.reset();
}

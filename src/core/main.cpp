#include "core/main.h"

#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/about.h"
#include "core/addnet.h"
#include "core/addpeeps.h"
#include "core/busy.h"
#include "core/choice.h"
#include "core/config.h"
#include "core/data.h"
#include "core/editpeeps.h"
#include "core/ednet.h"
#include "core/edsession.h"
#include "core/exportdb.h"
#include "core/globals.h"
#include "core/hist.h"
#include "core/import.h"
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
#include "fcc/pickstate.h"
#include "platform/messages.h"

Tmainfrm* mainfrm = nullptr;
const char* const HelpFile = "corvanehelp.chm";

namespace {

QStringList commandLine;

// F1 anywhere: the help file is not shipped, so say so rather than do nothing.
class HelpKey : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            plat::ShowMessage("No help file is installed. In the Quick Search box, type a call sign and "
                              "press Enter to check a station in.");
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Every window and the data module, in creation order, so that they are freed in reverse.
std::vector<std::unique_ptr<QObject>> forms;
std::unique_ptr<Tdm> datamodule;
std::unique_ptr<HelpKey> helpKey;

template <class T>
void CreateForm(T*& instance) {
    auto form = plat::Create<T>();
    instance = form.get();
    forms.push_back(std::move(form));
}

}  // namespace

Tmainfrm::Tmainfrm() : Form("", 1470, 865) {}

void Tmainfrm::FormCreate() {
    if (!commandLine.isEmpty() && commandLine.first().toUpper() == "NEW") ResetDataFiles();
}

void Tmainfrm::ResetDataFiles() {
    for (const char* name : {"net.db", "net.cfg", "fcc.db"}) {
        std::error_code ec;
        std::filesystem::remove(datadir + name, ec);
    }
    plat::ShowMessage("All files have been reset.");
}

void Tmainfrm::FormShow() {
    setCaption(vercaption);
    LoadConfig();
    if (!ConfigGate()) return;
}

void Tmainfrm::ReturnToQuickSearch() {
    // The quick-search box arrives with the main window's layout.
}

bool Tmainfrm::ConfigGate() {
    if (nodbdir) cfgfrm->ShowModal();
    if (dlgresult == 1) return true;
    warnfrm->msglbl->setText("Without a configuaration file Corvane cannot continue.");
    warnfrm->ShowModal();
    plat::ExitProgram(5);
    return false;
}

void CreateForms(const QStringList& args) {
    commandLine = args;
    helpKey = std::make_unique<HelpKey>();
    qApp->installEventFilter(helpKey.get());

    CreateForm(mainfrm);
    datamodule = std::make_unique<Tdm>();
    dm = datamodule.get();
    // A failure leaves the log tables closed; the program goes on and later operations report.
    plat::Guard([] { dm->DataModuleCreate(); });
    CreateForm(cfgfrm);
    CreateForm(netfrm);
    CreateForm(addnetfrm);
    CreateForm(ednetfrm);
    CreateForm(addpeepfrm);
    CreateForm(edpeepfrm);
    CreateForm(scriptfrm);
    CreateForm(netselfrm);
    CreateForm(histfrm);
    CreateForm(edsesfrm);
    CreateForm(aboutfrm);
    CreateForm(warnfrm);
    CreateForm(myhttp);
    CreateForm(resfrm);
    CreateForm(impdb);
    CreateForm(exportfrm);
    CreateForm(fccfrm);
    CreateForm(pathfrm);
    CreateForm(busyfrm);
    CreateForm(statefrm);
    CreateForm(choosefrm);
    CreateForm(quickfrm);
    CreateForm(dlfrm);
}

void DestroyForms() {
    while (!forms.empty()) {
        forms.pop_back();
        if (forms.size() == 1) datamodule.reset();  // the data module was created second
    }
    dm = nullptr;
    mainfrm = nullptr;
    cfgfrm = nullptr; netfrm = nullptr; addnetfrm = nullptr; ednetfrm = nullptr; addpeepfrm = nullptr;
    edpeepfrm = nullptr; scriptfrm = nullptr; netselfrm = nullptr; histfrm = nullptr; edsesfrm = nullptr;
    aboutfrm = nullptr; warnfrm = nullptr; myhttp = nullptr; resfrm = nullptr; impdb = nullptr;
    exportfrm = nullptr; fccfrm = nullptr; pathfrm = nullptr; busyfrm = nullptr; statefrm = nullptr;
    choosefrm = nullptr; quickfrm = nullptr; dlfrm = nullptr;
    if (helpKey) qApp->removeEventFilter(helpKey.get());
    helpKey.reset();
}

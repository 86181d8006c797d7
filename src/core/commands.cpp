// The main window's commands: the menus, the printer choice, the license look-ups and the People page.
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include "base/globals.h"
#include "core/about.h"
#include "core/addpeeps.h"
#include "core/config.h"
#include "core/data.h"
#include "core/editpeeps.h"
#include "core/exportdb.h"
#include "core/hist.h"
#include "core/import.h"
#include "core/main.h"
#include "core/maint.h"
#include "core/quickadd.h"
#include "core/reports.h"
#include "core/script.h"
#include "core/warning.h"
#include "fcc/fcc.h"
#include "fcc/fccdb.h"
#include "platform/dbgrid.h"
#include "platform/printer.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"

namespace {

// Shows the license lookup window and, when asked to, searches it for `text`.
void LookUp(const std::string& text, bool search) {
    myhttp->Show();
    if (!search) return;
    myhttp->calltxt->setText(plat::toQ(text));
    myhttp->SearchLicense();
}

}  // namespace

// ---- Main menu ----

void Tmainfrm::histmnuClick() { histfrm->Show(); }
// What the operator sets up applies to the following prints; the printer box shows the printer
// chosen there, as it does one chosen in the box, but the configuration is left as it is.
void Tmainfrm::prnmnuClick() {
    if (!plat::Printer().SetupDialog()) return;
    const QSignalBlocker quiet(prnbox);
    const QString chosen = plat::toQ(plat::Printer().PrinterName());
    if (const int listed = prnbox->findText(chosen); listed >= 0)
        prnbox->setCurrentIndex(listed);
    else
        prnbox->setEditText(chosen);
}
void Tmainfrm::mnuquitClick() { Close(); }
void Tmainfrm::cfgmnuClick() { cfgfrm->Show(); }
void Tmainfrm::maintmnuClick() { netfrm->Show(); }

// Every license import replaces whole tables and leaves free pages behind in fcc.db.
void Tmainfrm::cleanmnuClick() {
    dm->compress.script = "vacuum;";
    dm->compress.execute();
    ReturnToQuickSearch();
}

void Tmainfrm::expmnuClick() { exportfrm->ShowModal(); }
void Tmainfrm::impmnuClick() { impdb->Show(); }
void Tmainfrm::MenuItem8Click() { fccfrm->Show(); }
void Tmainfrm::aboutmnuClick() { aboutfrm->Show(); }

// ---- Check-in grid menu ----

void Tmainfrm::MenuItem3Click() {
    quickfrm->ShowModal();
    ReturnToQuickSearch();
}

void Tmainfrm::showscriptmnuClick() { scriptfrm->Show(); }
void Tmainfrm::MenuItem9Click() { LookUp(chkgrid->selectedText(), true); }
void Tmainfrm::MenuItem1Click() { histfrm->Show(); }
void Tmainfrm::sessmnuClick() { netfrm->ShowModal(); }
void Tmainfrm::quitmnuClick() { Close(); }

// ---- Member grid menu ----

void Tmainfrm::addpeepsClick() { addpeepfrm->ShowModal(); }
void Tmainfrm::edpeepsClick() { edpeepfrm->ShowOnCurrentRow(); }

void Tmainfrm::delpeepsClick() {
    if (dm->members.recordCount() < 1) return;
    warnfrm->msglbl->setText(plat::toQ("Delete " + dm->memberscallsign->asString() + "?"));
    warnfrm->ShowModal();
    if (warnanswer == 1) dm->members.remove();
}

void Tmainfrm::srcpeepsClick() { LookUp(membergrid->selectedText(), true); }

// ---- Buttons, the printer box and the pages ----

// The history is the place to pick a net from, but not while a session is being logged.
void Tmainfrm::findbtnClick() {
    if (!sessactive) histfrm->ShowModal();
    srcbox->setFocus();
    srcbox->selectAllText();
}

void Tmainfrm::closebtnClick() { Close(); }

void Tmainfrm::fccbtnClick() {
    const std::string text = chkgrid->selectedText();
    LookUp(text, !text.empty());
}

// A text that names no installed printer (the operator may still be typing one) reports nothing
// and is not saved, but nothing prints until the box names an installed printer again.
void Tmainfrm::prnboxChange() {
    const std::string name = plat::fromQ(prnbox->currentText());
    if (!name.empty() && !plat::Printer().Choose(name)) return;
    cfg.prnname.set(name);
    EnsureFoldersAndSaveConfig();
}

void Tmainfrm::backbtnClick() {
    pages->setCurrentWidget(chktab);
    ReturnToQuickSearch();
}

void Tmainfrm::membergridKeyPress(int& key) {
    if (key == 13 && dm->members.state() == plat::DsState::Edit) dm->members.post();
    ReturnToQuickSearch();
}

void Tmainfrm::pagesChange() { ReturnToQuickSearch(); }

// ---- Reports ----

void Tmainfrm::printbtnClick() { PrintSessionCheckins(); }
void Tmainfrm::printpeepsClick() { PrintMemberList(); }

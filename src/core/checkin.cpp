// The check-in road of the main window: a station picked or typed in the quick-search box is logged
// in the running session, or in the shown one while none runs.
#include <QComboBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <vector>

#include "base/globals.h"
#include "base/utils.h"
#include "core/data.h"
#include "core/main.h"
#include "core/warning.h"
#include "fcc/fcc.h"
#include "platform/dbgrid.h"
#include "platform/flagtext.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"
#include "platform/styledbutton.h"

namespace {

constexpr int EnterKey = 13;

bool FindMember(const std::string& call, const std::string& name, const std::string& mode) {
    return dm->members.locate({"callsign", "Name", "Type"}, {call, name, mode}, {.caseInsensitive = true});
}

}  // namespace

void Tmainfrm::srcboxKeyPress(int& key) {
    if (key != EnterKey) return;
    key = 0;
    // The check-in lets events run: what the operator types meanwhile is typed after it, in order.
    srcbox->holdKeys();
    const bool done = plat::Guard([this] { QuickCheckIn(); });
    if (!done) ReturnToQuickSearch();
    srcbox->releaseKeys();
}

// A change of a logged check-in still waiting in the grid is stored first. One that cannot be stored
// (its call sign blanked) is reported and taken back: it must not stop the next station being logged,
// nor the session being ended at close.
void Tmainfrm::SettlePendingCheckin() {
    if (!dm->checkins.modified()) return;
    try {
        dm->checkins.post();
    } catch (const std::exception& e) {
        dm->checkins.cancel();
        plat::ReportError(e.what());
    }
}

void Tmainfrm::QuickCheckIn() {
    SettlePendingCheckin();
    ShowRunningSession();
    const std::string mode = ServiceWord();
    if (srcbox->itemIndex() == -1)
        LicenseCheckIn(mode);
    else
        EntryCheckIn(mode);
    ReturnToQuickSearch();
}

void Tmainfrm::LicenseCheckIn(const std::string& mode) {
    const std::string cs = UpperNonEmpty(srcbox->text());
    if (!FindCall(cs)) return plat::ShowMessage(cs + " license not found.");

    plat::Table& license = LicenseTable();
    const CheckinValues chk = dm->AddCheckin({UpperNonEmpty(license.fieldByName("callsign").asString()),
                                              ProperCase(license.fieldByName("name").asString()),
                                              ProperCase(license.fieldByName("city").asString()), mode, false});
    dm->checkins.last();

    if (FindMember(chk.callsign, chk.name, mode)) return;
    PaintWithCommandsHeld();
    dm->members.insert();
    SetText(*dm->membersName, chk.name);
    SetText(*dm->memberscallsign, chk.callsign);
    SetText(*dm->memberslocation, chk.location);
    dm->memberscurrent->setAsBoolean(chk.member);
    dm->membersType->setAsString(mode);
    dm->members.post();

    dm->members.first();
    RefillQuickList();
    plat::ShowMessage("Added new User " + chk.name);
}

// The grid shows the new row before the member is stored; no click on a command starts inside it.
void Tmainfrm::PaintWithCommandsHeld() {
    const std::vector<QWidget*> commands{mainmnu, findbtn, newbtn,  savebtn, endbtn,    printbtn,
                                         fccbtn,  closebtn, prnbox, chkgrid, membergrid};
    const plat::CommandHold hold({this}, commands);
    plat::KeepPainted(true);
}

void Tmainfrm::EntryCheckIn(const std::string& mode) {
    const std::string entry = srcbox->entry(srcbox->itemIndex());
    const auto eq = entry.find('=');
    const std::string call = entry.substr(0, eq);
    const std::string name = eq == std::string::npos ? "" : entry.substr(eq + 1);

    if (dm->checkins.locate({"callsign", "name", "type"}, {call, name, mode}, {.caseInsensitive = true})) {
        warnfrm->msglbl->setText("Duplicate entry ignored");
        warnfrm->ShowModal();
        return;
    }
    if (!FindMember(call, name, mode)) return plat::ShowMessage(call + " is no " + mode + " member: nothing logged.");
    dm->AddCheckin({call, name, dm->memberslocation->asString(), mode,
                    plat::FlagTextIsTrue(dm->memberscurrent->asString())});
}

void Tmainfrm::delchkmnuClick() {
    if (dm->checkins.recordCount() < 1) return;
    warnfrm->msglbl->setText(plat::toQ("Delete " + dm->checkinscallsign->asString() + "?"));
    warnfrm->ShowModal();
    // A check-in that cannot be deleted stays listed, and the operator is told why.
    plat::Guard([] {
        if (warnanswer == 1) dm->checkins.remove();
    });
    ReturnToQuickSearch();
}

void Tmainfrm::chkgridKeyPress(int& key) {
    if (key == EnterKey && dm->checkins.state() == plat::DsState::Edit) dm->checkins.post();
    ReturnToQuickSearch();
}

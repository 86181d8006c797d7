// The check-in road of the main window: a station picked or typed in the quick-search box is logged
// in the shown session.
#include <QKeyEvent>

#include "base/globals.h"
#include "base/utils.h"
#include "core/data.h"
#include "core/main.h"
#include "core/warning.h"
#include "fcc/fcc.h"
#include "platform/dbcontrols.h"
#include "platform/dbgrid.h"
#include "platform/flagtext.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"

namespace {

constexpr int EnterKey = 13;

// Stores a new check-in. One that cannot be stored (no session to log into) is dropped again
// rather than left pending, where every later check-in would trip over it.
void PostCheckin() {
    try {
        dm->checkins.post();
    } catch (...) {
        dm->checkins.cancel();
        throw;
    }
}

bool FindMember(const std::string& call, const std::string& name, const std::string& mode) {
    return dm->members.locate({"callsign", "Name", "Type"}, {call, name, mode}, {.caseInsensitive = true});
}

}  // namespace

void Tmainfrm::srcboxKeyPress(int& key) {
    if (key != EnterKey) return;
    key = 0;
    if (checkingIn_) return;  // an Enter that arrives while a check-in lets events run is dropped
    checkingIn_ = true;
    const bool done = plat::Guard([this] { QuickCheckIn(); });
    checkingIn_ = false;
    if (!done) ReturnToQuickSearch();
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
    dm->checkins.append();
    SetText(*dm->checkinscallsign, UpperNonEmpty(license.fieldByName("callsign").asString()));
    SetText(*dm->checkinsname, ProperCase(license.fieldByName("name").asString()));
    SetText(*dm->checkinslocation, ProperCase(license.fieldByName("city").asString()));
    dm->checkinstype->setAsString(mode);
    dm->checkinsmember->setAsBoolean(false);
    dm->checkinsdate->setAsString(dm->sessdate->asString());
    dm->checkinssession->setAsString(cursession);
    dm->checkinsseq->setAsDateTime(plat::Now());
    const std::string chkcall = dm->checkinscallsign->asString();
    const std::string chkname = dm->checkinsname->asString();
    const std::string chkloc = dm->checkinslocation->asString();
    const bool chkmember = dm->checkinsmember->asBoolean();
    PostCheckin();
    dm->checkins.last();

    if (FindMember(chkcall, chkname, mode)) return;
    plat::ProcessMessages();
    dm->members.insert();
    SetText(*dm->membersName, chkname);
    SetText(*dm->memberscallsign, chkcall);
    SetText(*dm->memberslocation, chkloc);
    dm->memberscurrent->setAsBoolean(chkmember);
    dm->membersType->setAsString(mode);
    dm->members.post();

    srcbox->clearAll();
    dm->members.first();
    FillQuickList();
    plat::ShowMessage("Added new User " + chkname);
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
    if (!FindMember(call, name, mode)) return;

    dm->checkins.append();
    SetText(*dm->checkinscallsign, call);
    SetText(*dm->checkinsname, name);
    SetText(*dm->checkinslocation, dm->memberslocation->asString());
    dm->checkinsdate->setAsString(plat::fromQ(datetxt->text()));
    dm->checkinsmember->setAsBoolean(plat::FlagTextIsTrue(dm->memberscurrent->asString()));
    dm->checkinssession->setAsString(cursession);
    dm->checkinsseq->setAsDateTime(plat::Now());
    dm->checkinstype->setAsString(mode);
    PostCheckin();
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

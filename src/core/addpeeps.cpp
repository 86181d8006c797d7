/*
 * Drives the add-member window. Each member starts as a fresh row. When the call sign loses focus,
 * the service is guessed from it; the search button instead fills the row from the FCC license
 * tables. Either the search or Save stores the row through StoreNewMember, which writes Type from
 * the service choice, then unbinds the edits and disables the search. The found flag keeps Save
 * from storing a searched row a second time.
 */
#include "core/addpeeps.h"

#include <QEvent>
#include <utility>

#include "base/globals.h"
#include "core/data.h"
#include "fcc/fcc.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/widgets.h"

using plat::fromQ;

Taddpeepfrm* addpeepfrm = nullptr;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Amateur call signs carry their digit second or third; GMRS call signs begin with four letters.
bool LooksAmateur(const std::string& call) {
    // For example, "KD2ABC" has a digit third and counts as amateur, while "WQAB123" has no digit
    // in second or third place and counts as GMRS.
    return (call.size() > 1 && IsDigit(call[1])) || (call.size() > 2 && IsDigit(call[2]));
}

}  // namespace

Taddpeepfrm::Taddpeepfrm() : TMemberWindow("Add People", 621, 371) {
    membox = currentflag;
    arrlbox = arrlflag;

    const QRect call = calltxt->geometry();
    srchbtn = plat::NewButton("", plat::Picture::Magnifier,
                              {call.right() + 10, call.top() - 2, 44, call.height() + 4}, this);
    srchbtn->setHint("Search the FCC license table");
    srvbox = new plat::RadioGroup("Radio service", {"GMRS", "HAM"}, 2, this);
    srvbox->setGeometry(360, 200, 200, 56);
    srvbox->setItemIndex(0);

    addbtn = plat::NewButton("Add Another", plat::Picture::Plus, {savebtn->x() - 175, ButtonTop, 160, 40}, this);
    plat::SetTabOrder({calltxt, srchbtn, nametxt, loctxt, phonetxt, handletxt, membox, arrlbox, srvbox, addbtn, savebtn,
                       closebtn});

    calltxt->installEventFilter(this);
    plat::OnClick(srchbtn, [this] { srchbtnClick(); });
    plat::OnClick(addbtn, [this] { addbtnClick(); });
}

bool Taddpeepfrm::eventFilter(QObject* watched, QEvent* event) {
    // The event is never swallowed here; after the service guess it still goes on to the base
    // class filter.
    if (watched == calltxt && event->type() == QEvent::FocusOut) plat::Guard([this] { calltxtExit(); });
    return TMemberWindow::eventFilter(watched, event);
}

void Taddpeepfrm::FormShow() {
    NewMember();
    calltxt->setFocus();
}

void Taddpeepfrm::NewMember() {
    row.OpenNew();
    found = false;
    BindEdits(true);
    srchbtn->setEnabled(true);
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
}

void Taddpeepfrm::calltxtExit() { srvbox->setItemIndex(LooksAmateur(fromQ(calltxt->text())) ? 1 : 0); }

void Taddpeepfrm::srchbtnClick() {
    const std::string call = fromQ(calltxt->text());
    found = FindCall(call);
    if (!found) {
        plat::ShowMessage("No FCC license found for " + call);
        return;
    }
    plat::Table& license = LicenseTable();
    // Only these four columns come from the license, and current and arrl are cleared. found then
    // records whether the store succeeded, so after a failed store Save tries again.
    const std::pair<const char*, const char*> copied[] = {
        {"callsign", "callsign"}, {"Name", "name"}, {"location", "city"}, {"phone", "phone"}};
    for (const auto& [column, from] : copied) SetText(row.fieldByName(column), license.fieldByName(from).asString());
    row.fieldByName("current").setAsBoolean(false);
    row.fieldByName("arrl").setAsBoolean(false);
    found = StoreNewMember();
}

void Taddpeepfrm::savebtnClick() {
    // Save still switches the buttons to the Add Another state when the search already stored the
    // row.
    if (!found) StoreNewMember();
    addbtn->setEnabled(true);
    savebtn->setEnabled(false);
}

void Taddpeepfrm::addbtnClick() {
    NewMember();
    calltxt->setFocus();
}

bool Taddpeepfrm::StoreNewMember() {
    row.fieldByName("Type").setAsString(srvbox->itemIndex() == 1 ? "HAM" : "GMRS");
    const bool stored = StoreMember();
    BindEdits(false);
    srchbtn->setEnabled(false);
    return stored;
}

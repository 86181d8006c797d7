#include "fcc/fcc.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "base/choice.h"
#include "base/globals.h"
#include "base/utils.h"
#include "fcc/fccres.h"
#include "fcc/licensestore.h"
#include "platform/colours.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"
#include "platform/widgets.h"

using plat::fromQ;
using plat::toQ;

Tmyhttp* myhttp = nullptr;

namespace {

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// GMRS call signs begin with four letters; amateur ones carry a digit among their first four.
bool LooksGmrs(const std::string& call) {
    return call.size() >= 4 && std::all_of(call.begin(), call.begin() + 4, IsLetter);
}

// Both sides upper-cased: the match ignores the case of A to Z. The operator's * and ? stay wildcards
// in the bound text. No index serves the pattern: the table is read in row-id order, and so are the
// hits listed. An "order by" would keep the count from reading the names alone.
std::string NameSearchSql(const std::string& columns) {
    return "select " + columns + " from " + LicenseTable().tableName() +
           " where upper(name) glob '*' || ? || '*'";
}

}  // namespace

Tmyhttp::Tmyhttp() : Form("FCC License Lookup", 900, 600) {
    Label1 = plat::NewLabel("CallSign", {20, 22, 80, 24}, this);
    calltxt = new QLineEdit(this);
    calltxt->setGeometry(100, 18, 300, 33);
    // A call sign or a licensee's name: nothing longer can be found, and a huge paste would only
    // make the search and its answer crawl.
    const auto name = std::find_if(std::begin(LicenseColumns), std::end(LicenseColumns),
                                   [](const LicenseColumn& c) { return std::string_view(c.name) == "name"; });
    plat::LimitText(calltxt, name->width);
    plat::SetBase(calltxt, plat::colour::Cream);
    getbtn = plat::NewButton("Search", plat::Picture::Magnifier, {420, 14, 140, 40}, this);
    closebtn = plat::NewButton("Close", plat::Picture::Cross, {580, 14, 140, 40}, this);
    Label11 = plat::NewLabel("You may enter any callsign or a name in the format: Last, First", {20, 64, 700, 26}, this);
    plat::SetBackground(Label11, plat::colour::Yellow);

    GroupBox1 = new QGroupBox("Details", this);
    GroupBox1->setGeometry(20, 104, 860, 476);
    srvbox = new plat::RadioGroup("Search type", {"GMRS", "HAM"}, 2, GroupBox1);
    srvbox->setGeometry(620, 30, 220, 60);
    const std::pair<const char*, QLabel**> rows[] = {
        {"Callsign :", &calllbl}, {"Name :", &namelbl},     {"Status :", &statlbl}, {"Expires :", &explbl},
        {"Type :", &typelbl},     {"Address :", &addlbl},   {"City :", &citylbl},   {"State :", &statelbl},
        {"Use :", &uselbl},       {"FRN :", &frnlbl},       {"Issued :", &issuelbl},
    };
    int top = 30;
    for (const auto& [caption, value] : rows) {
        plat::NewLabel(caption, {20, top, 100, 26}, GroupBox1)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *value = plat::NewLabel("", {130, top, 470, 26}, GroupBox1, plat::LabelFont::Bold);
        top += 38;
    }

    plat::OnClick(getbtn, [this] { getbtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
    plat::Connect(srvbox, &plat::RadioGroup::itemIndexChanged, this, [this] { srvboxSelectionChanged(); });
    // Key preview: every control's key presses pass here first.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

bool Tmyhttp::eventFilter(QObject* watched, QEvent* event) {
    // A key a control ignores travels on to its parents; it is previewed once, at the focused control.
    // A focused button takes Enter itself, so Close closes and Search searches once.
    QWidget* focused = focusWidget() ? focusWidget() : this;
    if (watched == focused && plat::IsEnterPress(event) && !qobject_cast<plat::StyledButton*>(focused)) {
        int Key = 13;
        plat::Guard([&] { FormKeyPress(Key); });
    }
    return Form::eventFilter(watched, event);
}

void Tmyhttp::FormKeyPress(int& Key) {
    if (Key == 13) getbtnClick();
}

void Tmyhttp::FormShow() {
    ClearDetails();
    calltxt->setFocus();
    const std::string servtyp = licstore.sessionServiceType();
    if (!servtyp.empty() && !gmrsmode) gmrsmode = servtyp == "GMRS";
}

void Tmyhttp::getbtnClick() {
    const std::string text = UpperNonEmpty(fromQ(calltxt->text()));
    if (FirstDigitPos(text) == 0) {
        namesearch = true;
    } else {
        gmrsmode = LooksGmrs(text);
        namesearch = false;
    }
    SearchLicense();
}

void Tmyhttp::closebtnClick() { Close(); }

void Tmyhttp::srvboxSelectionChanged() { gmrsmode = srvbox->itemIndex() == 0; }

void Tmyhttp::SearchLicense() {
    licstore.require();
    srvbox->setItemIndex(gmrsmode ? 0 : 1);
    // The query is closed and empty between searches, also after a failed one.
    struct Closer {
        Tmyhttp* window;
        ~Closer() { window->CloseNameSearch(); }
    } closer{this};
    if (namesearch && SearchByName()) return;
    SearchByCallSign();
}

bool Tmyhttp::SearchByName() {
    choosefrm->ShowModal();
    const std::string name = UpperNonEmpty(fromQ(calltxt->text()));
    const int hits = OpenNameSearch(name);
    if (hits == 0) return false;
    std::string hitId = resfrm->hitId(1).value_or("");  // the first hit
    if (hits > 1) {
        resfrm->ShowModal();
        // A hit gone from the table since the count leaves the first one.
        hitId = resfrm->hitId(resfrm->chosenHit()).value_or(hitId);
    }
    // Read by its row id: counting along the hits to it would step over every hit before it. The
    // labels show that licensee itself: a call sign may belong to several rows, and a re-find by it
    // lands on another licensee.
    plat::Query hit(*licstore.connection, "namehit");
    hit.sql = "select * from " + LicenseTable().tableName() + " where rowid = ?";
    hit.params = {TextToInt64(hitId)};
    hit.open();
    const auto value = [&hit](const char* column) { return hit.fieldByName(column).asString(); };
    LicenseTable().locate({"callsign"}, {value("callsign")}, {.caseInsensitive = true});
    ShowLicensee(value);
    return true;
}

void Tmyhttp::SearchByCallSign() {
    const std::string typed = fromQ(calltxt->text());
    if (FindCall(UpperNonEmpty(typed))) {
        plat::Table& t = LicenseTable();
        ShowLicensee([&t](const char* column) { return t.fieldByName(column).asString(); });
        return;
    }
    ClearDetails();
    calltxt->setFocus();
    plat::ShowMessage("Callsign " + typed + " NOT found.");
}

int Tmyhttp::OpenNameSearch(const std::string& name) {
    plat::Query& q = *licstore.lookup;
    q.close();
    q.sql = NameSearchSql(std::string("rowid as ") + NameHitId + ", *");
    q.params = {name};
    return resfrm->ListHits();
}

void Tmyhttp::CloseNameSearch() {
    licstore.lookup->close();
    licstore.lookup->sql.clear();
    licstore.lookup->params.clear();
}

void Tmyhttp::ShowLicensee(const std::function<std::string(const char*)>& value) {
    calllbl->setText(toQ(value("callsign")));
    namelbl->setText(toQ(ProperCase(value("name"))));
    statlbl->setText(value("status") == "A" ? "Active" : "Expired");
    explbl->setText(toQ(value("expires")));
    typelbl->setText(toQ(value("code")));
    addlbl->setText(toQ(ProperCase(value("address"))));
    citylbl->setText(toQ(ProperCase(value("city"))));
    statelbl->setText(toQ(UpperNonEmpty(value("state"))));
    uselbl->setText(toQ(ServiceWord()));
    frnlbl->setText(toQ(value("frn")));
    issuelbl->setText(toQ(value("issued")));
}

void Tmyhttp::ClearDetails() {
    calltxt->clear();
    for (QLabel* l : {calllbl, namelbl, statlbl, explbl, typelbl, addlbl, citylbl, statelbl, uselbl, frnlbl, issuelbl})
        l->clear();
}

plat::Table& LicenseTable() { return gmrsmode ? *licstore.gen : *licstore.hen; }

std::string ServiceWord() { return gmrsmode ? "GMRS" : "HAM"; }

bool FindCall(const std::string& CallSign) {
    licstore.require();
    // No licensee lacks a call sign; looking for an empty one would only cost a scan of the table.
    const bool hit =
        !CallSign.empty() && LicenseTable().locate({"callsign"}, {CallSign}, {.caseInsensitive = true});
    if (licstore.returnToQuickSearch) licstore.returnToQuickSearch();
    return hit;
}

/*
 * Shows the configuration record in ten labelled edits and a two-choice mode group, and writes it
 * back on Save. FormShow fills the edits from cfg and resets dlgresult to -1. savebtnClick copies
 * every edit back into cfg (some normalised), saves it and closes with result 1. closebtnClick
 * closes with result 2 and leaves cfg untouched.
 */
#include "core/config.h"

#include "base/globals.h"
#include "base/utils.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"
#include "platform/widgets.h"

using plat::fromQ;
using plat::toQ;

Tcfgfrm* cfgfrm = nullptr;

namespace {
// Row n sits at y = RowTop + n * RowHeight, so row 9 (Database directory) is at 398 and row 10,
// the mode group, at 440, above the buttons at 520.
constexpr int LabelLeft = 24, EditLeft = 230, EditWidth = 620, RowTop = 20, RowHeight = 42;
}

Tcfgfrm::Tcfgfrm() : Form("Organization", 885, 585) {
    nametxt = addEdit("Name", 0);
    addtxt = addEdit("Address", 1);
    citytxt = addEdit("City", 2);
    statetxt = addEdit("State", 3);
    ziptxt = addEdit("Zip", 4);
    phonetxt = addEdit("Phone", 5);
    contxt = addEdit("Contact Name", 6);
    dltxt = addEdit("Download directory", 7);
    exptxt = addEdit("Export directory", 8);
    dbtxt = addEdit("Database directory", 9);

    auto* modelbl = new QLabel("Default mode", this);
    modelbl->move(LabelLeft, RowTop + 10 * RowHeight + 14);
    srvbox = new plat::RadioGroup("", {"GMRS", "HAM"}, 2, this);
    srvbox->setGeometry(EditLeft, RowTop + 10 * RowHeight, 260, 48);

    savebtn = plat::NewButton("Save", plat::Picture::Disk, {480, 520, 160, 36}, this);
    closebtn = plat::NewButton("Close", plat::Picture::Cross, {680, 520, 160, 36}, this);
    plat::OnClick(savebtn, [this] { savebtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
    setCancelButton(closebtn);
}

QLineEdit* Tcfgfrm::addEdit(const char* label, int row) {
    auto* lbl = new QLabel(label, this);
    lbl->move(LabelLeft, RowTop + row * RowHeight + 6);
    auto* edit = new QLineEdit(this);
    plat::LimitText(edit);  // what the record's reader would refuse at the next start
    edit->setGeometry(EditLeft, RowTop + row * RowHeight, EditWidth, 32);
    return edit;
}

void Tcfgfrm::FormShow() {
    // Each edit is paired with the cfg field it shows; the order here does not matter, since each
    // pair is set on its own.
    const std::pair<QLineEdit*, const TCfgText*> shown[] = {
        {nametxt, &cfg.orgname}, {addtxt, &cfg.orgaddr}, {citytxt, &cfg.orgcity}, {statetxt, &cfg.orgstate},
        {ziptxt, &cfg.orgzip},   {phonetxt, &cfg.orgphone}, {contxt, &cfg.orgcontact}, {dltxt, &cfg.dldir},
        {exptxt, &cfg.expdir},   {dbtxt, &cfg.dbdir}};
    for (const auto& [edit, field] : shown) edit->setText(toQ(field->str()));
    // Any defmode other than 0 shows as the second choice, HAM.
    srvbox->setItemIndex(cfg.defmode == 0 ? 0 : 1);
    // Reset on every showing, so a result left from an earlier opening is not read as this one's.
    dlgresult = -1;
}

void Tcfgfrm::savebtnClick() {
    cfg.orgname.set(ProperCase(fromQ(nametxt->text())));
    cfg.orgaddr.set(ProperCase(fromQ(addtxt->text())));
    cfg.orgcity.set(ProperCase(fromQ(citytxt->text())));
    // Only the state is uppercased; zip, phone and the directories are stored as typed.
    cfg.orgstate.set(UpperNonEmpty(fromQ(statetxt->text())));
    cfg.orgzip.set(fromQ(ziptxt->text()));
    cfg.orgphone.set(fromQ(phonetxt->text()));
    cfg.orgcontact.set(ProperCase(fromQ(contxt->text())));
    cfg.dldir.set(fromQ(dltxt->text()));
    cfg.expdir.set(fromQ(exptxt->text()));
    cfg.dbdir.set(fromQ(dbtxt->text()));
    // Any index but 1, including no selection, is stored as 0.
    cfg.defmode = static_cast<std::uint8_t>(srvbox->itemIndex() == 1 ? 1 : 0);
    // All fields are assigned first so the save writes them; if the save throws, dlgresult and
    // Close are not reached.
    EnsureFoldersAndSaveConfig();
    dlgresult = 1;
    Close();
}

void Tcfgfrm::closebtnClick() {
    dlgresult = 2;
    Close();
}

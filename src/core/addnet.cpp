/*
 * Lays out the net row windows on a fixed grid and stores the row each one edits. NetRowForm
 * builds four labelled edits and a script memo bound to the row source, plus Save and Close; each
 * subclass adds its service box and decides what Save does. Taddnetfrm opens a fresh row when
 * shown. After Save it disables Save and enables Add Another until a new row is opened.
 */
#include "core/addnet.h"

#include <QLabel>

#include "base/utils.h"
#include "core/data.h"
#include "platform/widgets.h"

Taddnetfrm* addnetfrm = nullptr;

namespace {
// Rows start at 24 and are 46 pixels apart, so the script memo starts at 24 + 4 * 46 = 208. The
// service box starts at 208 + 330 + 16 = 554 and the buttons at 554 + 90 = 644, inside the
// 720-pixel window.
constexpr int LabelLeft = 24, EditLeft = 170, EditWidth = 600, RowTop = 24, RowHeight = 46;
constexpr int ScriptTop = RowTop + 4 * RowHeight, ScriptHeight = 330;
constexpr int ServiceTop = ScriptTop + ScriptHeight + 16, ButtonTop = ServiceTop + 90;

plat::DBEdit* AddEdit(TRowWindow* parent, const char* label, const char* column, int line) {
    const int top = RowTop + line * RowHeight;
    plat::NewLabel(label, {LabelLeft, top + 6}, parent);
    auto* edit = new plat::DBEdit(&parent->rowsrc, column, parent);
    edit->setGeometry(EditLeft, top, EditWidth, 34);
    return edit;
}
}  // namespace

NetRowForm::NetRowForm(const std::string& caption, int width, int height)
    : TRowWindow(dm->nets, "netrow", caption, width, height) {
    nettxt = AddEdit(this, "Net Name", "name", 0);
    contxt = AddEdit(this, "Net Control", "controller", 1);
    purtxt = AddEdit(this, "Net Purpose", "purp", 2);
    scedtxt = AddEdit(this, "Schedule", "Sced", 3);
    plat::NewLabel("Script", {LabelLeft, ScriptTop + 6}, this);
    scrtxt = new plat::DBMemo(&rowsrc, "script", this);
    scrtxt->setGeometry(EditLeft, ScriptTop, EditWidth, ScriptHeight);

    savebtn = plat::NewButton("Save", plat::Picture::Disk, {EditLeft + 220, ButtonTop, 160, 36}, this);
    closebtn = plat::NewButton("Close", plat::Picture::Cross, {EditLeft + 440, ButtonTop, 160, 36}, this);
    plat::OnClick(savebtn, [this] { savebtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

plat::RadioGroup* NetRowForm::addServiceBox(const std::string& caption) {
    auto* box = new plat::RadioGroup(caption, {"GMRS", "HAM"}, 2, this);
    box->setGeometry(EditLeft, ServiceTop, 260, 64);
    return box;
}

void NetRowForm::closebtnClick() { Close(); }

void NetRowForm::ProperCaseField(const char* column) {
    plat::Field& field = row.fieldByName(column);
    field.setAsString(ProperCase(field.asString()));
}

void NetRowForm::StoreServiceType(int item) { row.fieldByName("servtyp").setAsString(item == 0 ? "GMRS" : "HAM"); }

// After the post the net list is re-read and then positioned by the row's id, so the stored net is
// the current one.
void NetRowForm::StoreRow() {
    row.post();
    dm->nets.refresh();
    dm->nets.locateRow(row.rowId());
}

Taddnetfrm::Taddnetfrm() : NetRowForm("Add NET Meetings", 805, 720) {
    servbox = addServiceBox("Service Type");
    addbtn = plat::NewButton("Add Another", plat::Picture::Plus, {EditLeft, ButtonTop, 160, 36}, this);
    addbtn->setEnabled(false);
    plat::OnClick(addbtn, [this] { addbtnClick(); });
}

void Taddnetfrm::FormShow() { newRow(); }
void Taddnetfrm::addbtnClick() { newRow(); }

void Taddnetfrm::newRow() {
    row.OpenNew();
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
    nettxt->setFocus();
}

void Taddnetfrm::savebtnClick() {
    // Proper-casing runs before the post, so the stored text is the changed text; purpose and
    // script keep what was typed.
    for (const char* column : {"name", "controller", "Sced"}) ProperCaseField(column);
    StoreServiceType(servbox->itemIndex());
    StoreRow();
    addbtn->setEnabled(true);
    savebtn->setEnabled(false);
}

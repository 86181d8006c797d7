#include "core/addnet.h"

#include <QLabel>

#include "base/utils.h"
#include "core/data.h"
#include "platform/widgets.h"

Taddnetfrm* addnetfrm = nullptr;

namespace {
constexpr int LabelLeft = 24, EditLeft = 170, EditWidth = 600, RowTop = 24, RowHeight = 46;
constexpr int ScriptTop = RowTop + 4 * RowHeight, ScriptHeight = 330;
constexpr int ServiceTop = ScriptTop + ScriptHeight + 16, ButtonTop = ServiceTop + 90;

plat::DBEdit* AddEdit(QWidget* parent, const char* label, const char* column, int row) {
    const int top = RowTop + row * RowHeight;
    plat::NewLabel(label, {LabelLeft, top + 6}, parent);
    auto* edit = new plat::DBEdit(&dm->netsrc, column, parent);
    edit->setGeometry(EditLeft, top, EditWidth, 34);
    return edit;
}
}  // namespace

NetRowForm::NetRowForm(const std::string& caption, int width, int height) : Form(caption, width, height) {
    nettxt = AddEdit(this, "Net Name", "name", 0);
    contxt = AddEdit(this, "Net Control", "controller", 1);
    purtxt = AddEdit(this, "Net Purpose", "purp", 2);
    scedtxt = AddEdit(this, "Schedule", "Sced", 3);
    plat::NewLabel("Script", {LabelLeft, ScriptTop + 6}, this);
    scrtxt = new plat::DBMemo(&dm->netsrc, "script", this);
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

void NetRowForm::FormClose(bool& allow) {
    (void)allow;
    if (dm && dm->nets.active()) dm->nets.cancel();
}

void NetRowForm::ProperCaseField(plat::Field& field) { field.setAsString(ProperCase(field.asString())); }

void NetRowForm::StoreServiceType(int item) { dm->netsservtyp->setAsString(item == 0 ? "GMRS" : "HAM"); }

Taddnetfrm::Taddnetfrm() : NetRowForm("Add NET Meetings", 805, 720) {
    servbox = addServiceBox("Service Type");
    addbtn = plat::NewButton("Add Another", plat::Picture::Plus, {EditLeft, ButtonTop, 160, 36}, this);
    addbtn->setEnabled(false);
    plat::OnClick(addbtn, [this] { addbtnClick(); });
}

void Taddnetfrm::FormShow() { newRow(); }
void Taddnetfrm::addbtnClick() { newRow(); }

void Taddnetfrm::newRow() {
    dm->nets.insert();
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
    nettxt->setFocus();
}

void Taddnetfrm::savebtnClick() {
    for (plat::Field* f : {dm->netsname, dm->netscontroller, dm->netsSced}) ProperCaseField(*f);
    StoreServiceType(servbox->itemIndex());
    dm->nets.post();
    addbtn->setEnabled(true);
    savebtn->setEnabled(false);
    dm->nets.refresh();
}

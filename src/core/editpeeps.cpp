#include "core/editpeeps.h"

#include <QLabel>

#include "core/data.h"
#include "platform/messages.h"

Tedpeepfrm* edpeepfrm = nullptr;

namespace {
constexpr int LabelLeft = 20, EditLeft = 120, RowTop = 20, RowHeight = 40, EditHeight = 30;
}

TMemberWindow::TMemberWindow(const std::string& caption, int width, int height) : Form(caption, width, height) {
    const auto edit = [this](const char* label, const char* column, int row, int editWidth) {
        (new QLabel(label, this))->move(LabelLeft, RowTop + row * RowHeight + 6);
        auto* e = new plat::DBEdit(&dm->memsrc, column, this);
        e->setGeometry(EditLeft, RowTop + row * RowHeight, editWidth, EditHeight);
        return e;
    };
    calltxt = edit("Callsign", "callsign", 0, 200);
    nametxt = edit("Name", "Name", 1, 440);
    loctxt = edit("Location", "location", 2, 440);
    phonetxt = edit("Phone", "phone", 3, 200);
    handletxt = edit("Handle", "handle", 4, 200);

    const int flagTop = RowTop + 5 * RowHeight;
    currentflag = new plat::DBCheckBox(&dm->memsrc, "current", "Member", this);
    currentflag->move(EditLeft, flagTop);
    arrlflag = new plat::DBCheckBox(&dm->memsrc, "arrl", "ARRL", this);
    arrlflag->move(EditLeft + 110, flagTop);

    savebtn = new plat::StyledButton("Save", plat::Picture::Disk, this);
    closebtn = new plat::StyledButton("Close", plat::Picture::Cross, this);
    savebtn->setGeometry(width - 340, ButtonTop, 150, 40);
    closebtn->setGeometry(width - 175, ButtonTop, 150, 40);
    plat::OnClick(savebtn, [this] { savebtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

void TMemberWindow::FormClose(bool&) {
    dm->members.cancel();
}

void TMemberWindow::closebtnClick() { Close(); }

bool TMemberWindow::StoreMember() {
    if (dm->members.post()) return true;
    plat::ShowMessage("The member was not saved: it needs a call sign.");
    return false;
}

void TMemberWindow::BindEdits(bool bound) {
    plat::DataSource* source = bound ? &dm->memsrc : nullptr;
    for (plat::DBEdit* e : {calltxt, nametxt, loctxt, phonetxt, handletxt}) {
        e->link().setDataSource(source);
        e->setEnabled(bound);
    }
    for (plat::DBCheckBox* b : {currentflag, arrlflag}) {
        b->link().setDataSource(source);
        b->setEnabled(bound);
    }
}

Tedpeepfrm::Tedpeepfrm() : TMemberWindow("Edit People", 720, 369) {
    DBCheckBox1 = currentflag;
    DBCheckBox2 = arrlflag;
}

void Tedpeepfrm::FormShow() {
    dm->members.cancel();
    dm->members.edit();
    calltxt->setFocus();
}

void Tedpeepfrm::savebtnClick() {
    if (!StoreMember()) {
        dm->members.edit();  // back to the member as stored, still open for editing
        return;
    }
    dm->members.refresh();
    Close();
}

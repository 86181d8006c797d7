/*
 * Builds the member editing window over its own row of dm->members. The constructor lays out five
 * labelled edits and two flags bound to rowsrc, plus Save and Close buttons whose clicks go to
 * virtual handlers. Tedpeepfrm is the editing variant: on show it opens the row on the shared
 * members' current record and puts it in edit. Its Save posts through StoreMember. Only on success
 * does it refresh the members and close; otherwise it reopens the row for editing.
 */
#include "core/editpeeps.h"

#include <QLabel>

#include "core/data.h"
#include "platform/messages.h"
#include "platform/widgets.h"

Tedpeepfrm* edpeepfrm = nullptr;

namespace {
constexpr int LabelLeft = 20, EditLeft = 120, RowTop = 20, RowHeight = 40, EditHeight = 30;
}

TMemberWindow::TMemberWindow(const std::string& caption, int width, int height)
    : TRowWindow(dm->members, "memberrow", caption, width, height) {
    const auto edit = [this](const char* label, const char* column, int line, int editWidth) {
        (new QLabel(label, this))->move(LabelLeft, RowTop + line * RowHeight + 6);
        auto* e = new plat::DBEdit(&rowsrc, column, this);
        e->setGeometry(EditLeft, RowTop + line * RowHeight, editWidth, EditHeight);
        return e;
    };
    calltxt = edit("Callsign", "callsign", 0, 200);
    nametxt = edit("Name", "Name", 1, 440);
    loctxt = edit("Location", "location", 2, 440);
    phonetxt = edit("Phone", "phone", 3, 200);
    handletxt = edit("Handle", "handle", 4, 200);

    const int flagTop = RowTop + 5 * RowHeight;
    currentflag = new plat::DBCheckBox(&rowsrc, "current", "Member", this);
    currentflag->move(EditLeft, flagTop);
    arrlflag = new plat::DBCheckBox(&rowsrc, "arrl", "ARRL", this);
    arrlflag->move(EditLeft + 110, flagTop);

    // The buttons are placed from the right edge. At width 720 Save starts at 380 and Close at
    // 545, so Close ends 25 px short of the edge.
    savebtn = plat::NewButton("Save", plat::Picture::Disk, {width - 340, ButtonTop, 150, 40}, this);
    closebtn = plat::NewButton("Close", plat::Picture::Cross, {width - 175, ButtonTop, 150, 40}, this);
    plat::OnClick(savebtn, [this] { savebtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

void TMemberWindow::closebtnClick() { Close(); }

bool TMemberWindow::StoreMember() {
    if (row.post()) return true;
    plat::ShowMessage("The member was not saved: it needs a call sign.");
    return false;
}

void TMemberWindow::BindEdits(bool bound) {
    plat::DataSource* source = bound ? &rowsrc : nullptr;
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
    row.OpenOnShared();
    row.edit();
    calltxt->setFocus();
}

void Tedpeepfrm::savebtnClick() {
    if (!StoreMember()) {
        row.edit();  // back to the member as stored, still open for editing
        return;
    }
    dm->members.refresh();
    Close();
}

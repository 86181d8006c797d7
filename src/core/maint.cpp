/*
 * Shows the shared nets table in a read-only grid and keeps Edit and Delete on the net last picked
 * here. A row pick and FormShow record the current row id in highlighted_; activation, Edit and
 * Delete first put the shared table back on that id, since other windows may have moved it. Close
 * drops any pending nets edit and closes the add and edit windows too.
 */
#include "core/maint.h"

#include "core/addnet.h"
#include "core/data.h"
#include "core/ednet.h"
#include "core/warning.h"
#include "platform/qtext.h"
#include "platform/widgets.h"

Tnetfrm* netfrm = nullptr;

Tnetfrm::Tnetfrm() : Form("Net Maintenance", 1357, 696) {
    DBGrid1 = new plat::DBGrid(&dm->netsrc, this);
    DBGrid1->setGeometry(16, 16, 1325, 600);
    DBGrid1->setReadOnly(true);
    DBGrid1->setColumns(
        {{"Name", "name", 330}, {"Scedule", "Sced", 330}, {"Purpose", "purp", 400}, {"Controller", "controller", 230}});

    // The buttons sit 330 pixels apart from x 40 (40, 370, 700, 1030) and get their pictures once
    // made.
    const std::pair<plat::StyledButton**, const char*> buttons[] = {
        {&addbtn, "Add a Net Meeting"}, {&editbtn, "Edit a Net"}, {&delbtn, "Delete a Net"}, {&closebtn, "Close"}};
    int left = 40;
    for (const auto& [button, caption] : buttons) {
        *button = plat::NewButton(caption, plat::Picture::None, {left, 636, 240, 36}, this);
        left += 330;
    }
    addbtn->setPicture(plat::Picture::Plus);
    editbtn->setPicture(plat::Picture::Check);
    delbtn->setPicture(plat::Picture::Stop);
    closebtn->setPicture(plat::Picture::Cross);
    plat::OnClick(addbtn, [this] { addbtnClick(); });
    plat::OnClick(editbtn, [this] { editbtnClick(); });
    plat::OnClick(delbtn, [this] { delbtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
    DBGrid1->OnRowPicked = [this] { highlighted_ = dm->nets.rowId(); };
}

void Tnetfrm::FormShow() { highlighted_ = dm->nets.rowId(); }
void Tnetfrm::FormActivate() { ReturnToHighlightedNet(); }

// A net deleted meanwhile leaves the table where it is: the grid shows that row highlighted.
void Tnetfrm::ReturnToHighlightedNet() {
    // Nothing moves when no row was recorded (id 0), the table is closed, or it already sits
    // there; the id is then read again so it matches the current row.
    if (highlighted_ != 0 && dm->nets.active() && dm->nets.rowId() != highlighted_) dm->nets.locateRow(highlighted_);
    highlighted_ = dm->nets.rowId();
}

void Tnetfrm::addbtnClick() { addnetfrm->Show(); }

void Tnetfrm::editbtnClick() {
    ReturnToHighlightedNet();
    ednetfrm->ShowOnCurrentRow();
}

void Tnetfrm::delbtnClick() {
    ReturnToHighlightedNet();
    warnfrm->msglbl->setText(plat::toQ("Delete " + dm->netsname->asString() + "?"));
    warnfrm->ShowModal();
    // Only OK, answer 1, deletes the net.
    if (warnanswer == 1) dm->nets.remove();
}

void Tnetfrm::closebtnClick() {
    dm->nets.cancel();
    // Left open, the add and edit windows would go on typing into whatever row is now current.
    addnetfrm->Close();
    ednetfrm->Close();
    Close();
}

/*
 * Edits one session row from dm->sess in a window of its own. The constructor binds five edits to
 * rowsrc, and show opens the row on the shared session. Each activation sets the service radio
 * from the stored type. Save writes the radio's choice and a proper-cased net control back, posts,
 * and closes.
 */
#include "core/edsession.h"

#include <QLabel>

#include "base/utils.h"
#include "core/data.h"
#include "platform/qtext.h"
#include "platform/widgets.h"

Tedsesfrm* edsesfrm = nullptr;

namespace {

// Places the label at the given spot and its 34 px edit 22 px below it, so the two rows of fields
// start at tops 12 and 82.
plat::DBEdit* AddEdit(TRowWindow* parent, const char* label, const char* column, int left, int top, int width) {
    (new QLabel(label, parent))->move(left, top);
    auto* edit = new plat::DBEdit(&parent->rowsrc, column, parent);
    edit->setGeometry(left, top + 22, width, 34);
    return edit;
}

}  // namespace

Tedsesfrm::Tedsesfrm() : TRowWindow(dm->sess, "edsess", "edsesfrm", 967, 215) {
    datetxt = AddEdit(this, "Date", "date", 16, 12, 130);
    sestxt = AddEdit(this, "Session Name", "netname", 162, 12, 600);
    stxt = AddEdit(this, "Start Time", "stime", 778, 12, 80);
    etxt = AddEdit(this, "End Time", "etime", 872, 12, 80);
    contxt = AddEdit(this, "Net Control", "control", 16, 82, 460);

    srvbox = new plat::RadioGroup("Service type", {"GMRS", "HAM"}, 2, this);
    srvbox->setGeometry(500, 82, 220, 64);

    savebtn = plat::NewButton("Save", plat::Picture::Disk, {580, 166, 160, 36}, this);
    closebtn = plat::NewButton("Close", plat::Picture::Cross, {790, 166, 160, 36}, this);
    plat::OnClick(savebtn, [this] { savebtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

void Tedsesfrm::FormShow() { row.OpenOnShared(); }

// This runs on every activation, so the radio always returns to the stored type; any type other
// than GMRS selects HAM.
void Tedsesfrm::FormActivate() { srvbox->setItemIndex(row.fieldByName("servtyp").asString() == "GMRS" ? 0 : 1); }

void Tedsesfrm::savebtnClick() {
    // A change of the service type alone has typed nothing, so the row may not be in edit yet.
    row.edit();
    row.fieldByName("servtyp").setAsString(srvbox->itemIndex() == 0 ? "GMRS" : "HAM");
    row.fieldByName("control").setAsString(ProperCase(plat::fromQ(contxt->text())));  // the edit shows it
    row.post();
    Close();
}

void Tedsesfrm::closebtnClick() { Close(); }

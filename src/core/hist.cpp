/*
 * Shows the net history in two read-only grids: the sessions of dm->sess through dm->sessrc above,
 * and the check-ins of dm->chksrc below. A right click on the session grid opens a menu to edit,
 * delete or print the current session. Showing the window moves dm->sess to its first row, and
 * closing it asks the main window to show the running session again.
 */
#include "core/hist.h"

#include "core/data.h"
#include "core/edsession.h"
#include "core/main.h"
#include "core/reports.h"
#include "core/warning.h"
#include "platform/widgets.h"

Thistfrm* histfrm = nullptr;

namespace {

QGroupBox* AddGroup(QWidget* parent, const char* title, const QRect& area) {
    auto* box = new QGroupBox(title, parent);
    box->setGeometry(area);
    return box;
}

plat::DBGrid* AddGrid(QGroupBox* box, plat::DataSource* source, const std::vector<plat::GridColumn>& columns) {
    auto* grid = new plat::DBGrid(source, box);
    // Insets the grid 8 px on each side and 24 px from the top, below the box title. The 1194 by
    // 370 sessions box therefore gets a 1178 by 338 grid.
    grid->setGeometry(8, 24, box->width() - 16, box->height() - 32);
    grid->setReadOnly(true);
    grid->setColumns(columns);
    return grid;
}

}  // namespace

Thistfrm::Thistfrm() : Form("Net History", 1210, 806) {
    GroupBox1 = AddGroup(this, "Net Sessions", {8, 8, 1194, 370});
    DBGrid1 = AddGrid(GroupBox1, &dm->sessrc,
                      {{"Date", "date", 110},
                       {"Net name", "netname", 500},
                       {"Net control", "control", 300},
                       {"Type", "servtyp", 75},
                       {"Start", "stime", 100},
                       {"End", "etime", 100}});

    GroupBox2 = AddGroup(this, "Checkins", {8, 386, 1194, 360});
    plat::GridColumn chkonly{"Chk Only", "chkonly", 100}, traffic{"Traffic", "traffic", 100};
    // Both flag columns are drawn as check boxes.
    chkonly.checkBox = traffic.checkBox = true;
    DBGrid2 = AddGrid(GroupBox2, &dm->chksrc,
                      {{"Callsign", "callsign", 150},
                       {"Name", "name", 300},
                       {"Location", "location", 300},
                       chkonly,
                       traffic,
                       {"Member", "member", 100}});

    closebtn = plat::NewButton("Close", plat::Picture::Cross, {1040, 756, 160, 36}, this);
    plat::OnClick(closebtn, [this] { closebtnClick(); });

    sesmnu = new QMenu(this);
    edmnu = sesmnu->addAction("Edit Session");
    delmnu = sesmnu->addAction("Delete Session");
    sesmnu->addSeparator();
    MenuItem1 = sesmnu->addAction("Print");
    plat::Connect(edmnu, &QAction::triggered, this, [this] { edmnuClick(); });
    plat::Connect(delmnu, &QAction::triggered, this, [this] { delmnuClick(); });
    plat::Connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request gives a point in the grid's viewport, which is mapped to screen coordinates for
    // the popup.
    QObject::connect(DBGrid1, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { sesmnu->popup(DBGrid1->viewport()->mapToGlobal(at)); });
}

void Thistfrm::FormShow() { dm->sess.first(); }

// The main window shares the session row: it goes back to the running session.
void Thistfrm::FormClose(bool& allow) {
    (void)allow;
    if (mainfrm) mainfrm->ShowRunningSession();
}

void Thistfrm::edmnuClick() { edsesfrm->ShowOnCurrentRow(); }

void Thistfrm::delmnuClick() {
    // With no session there is nothing to delete, and no warning is shown.
    if (dm->sess.isEmpty()) return;
    warnfrm->msglbl->setText(
        "You are about to delete this item and any items linked to it, inculing any history records. Be "
        "certain that this is what you intend to do as it is NOT reversible. Continue?");
    warnfrm->ShowModal();
    // Only an answer of 1 goes on; any other answer leaves everything as it was.
    if (warnanswer != 1) return;
    // Unsaved changes (a retyped date) must not decide which check-ins count as this session's.
    if (dm->sess.state() == plat::DsState::Edit) dm->sess.cancel();
    // The detail holds exactly this session's check-ins (same id and date), so only they go; they and
    // the session go together or not at all.
    dm->AllOrNothing([] {
        // Each pass removes the first check-in until none is left, so no position is kept across a
        // removal. The session row goes last, inside the same all-or-nothing call.
        while (!dm->checkins.isEmpty()) {
            dm->checkins.first();
            dm->checkins.remove();
        }
        dm->sess.remove();
    });
}

void Thistfrm::MenuItem1Click() { PrintSessionCheckins(); }

void Thistfrm::closebtnClick() { Close(); }

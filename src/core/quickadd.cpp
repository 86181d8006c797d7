/*
 * Collects several stations in an editable grid and stores each as a check-in at once. Enter,
 * whether in the grid or in an open cell, reaches addgridKeyPress and appends a line; the
 * grid-leaving presses reach LeaveGrid. Add All first settles the main window's pending check-in,
 * then stores every line with a call sign through the data module, removing each as it goes, and
 * closes only when at least one was stored.
 */
#include "core/quickadd.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "base/utils.h"
#include "core/data.h"
#include "core/main.h"
#include "fcc/fcc.h"
#include "platform/keys.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"
#include "platform/widgets.h"

Tquickfrm* quickfrm = nullptr;

namespace {

// AddLine relies on Member being last: the columns before it get plain text items.
enum Column { CallColumn, NameColumn, LocationColumn, MemberColumn };

// Enter in a cell being edited ends the edit, keeping the text, and then counts as Enter in the grid.
// Cells take no control characters.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(Tquickfrm* form) : QStyledItemDelegate(form), form_(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) plat::LimitText(edit);
        return editor;
    }

protected:
    bool eventFilter(QObject* editor, QEvent* event) override {
        const int leave = plat::LeaveGridPress(event);
        // Other keys get the default editor handling; leave is nonzero for a grid-leaving press
        // and positive when it goes forward.
        if (!plat::IsEnterPress(event) && leave == 0) return QStyledItemDelegate::eventFilter(editor, event);
        auto* widget = static_cast<QWidget*>(editor);
        // Committing before closing writes the typed text into the cell; closing the editor alone
        // would drop it.
        emit commitData(widget);
        emit closeEditor(widget, QAbstractItemDelegate::NoHint);
        if (leave != 0) {
            form_->LeaveGrid(leave > 0);
            return true;
        }
        char key = 13;
        plat::Guard([&] { form_->addgridKeyPress(key); });
        return true;
    }

private:
    Tquickfrm* form_;
};

// Moving to the Member cell scrolls no further than needed to show its tick, so that the line's
// call sign stays in view beside it.
class AddGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        QTableWidget::scrollTo(index, hint);
        constexpr int TickRoom = 30;
        // The column position ignores scrolling: Member starts at 200 + 300 + 450 = 950, so the
        // view returns to the far left only when the viewport is at least 980 pixels wide.
        if (index.isValid() && horizontalHeader()->sectionPosition(index.column()) + TickRoom <= viewport()->width())
            horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    }
};

}  // namespace

Tquickfrm::Tquickfrm() : Form("Quick Add Users", 1050, 422) {
    auto* group = new QGroupBox("Quick Add", this);
    group->setGeometry(10, 10, 1030, 330);
    addgrid = new AddGrid(0, 4, group);
    addgrid->setHorizontalHeaderLabels({"Callsign", "Name", "Location", "Member"});
    const int widths[] = {200, 300, 450, 100};
    for (int c = 0; c < 4; ++c) addgrid->setColumnWidth(c, widths[c]);
    addgrid->verticalHeader()->hide();
    addgrid->setItemDelegate(new CellDelegate(this));
    (new QVBoxLayout(group))->addWidget(addgrid);
    AddLine();

    Label1 = new QLabel("TAB key to move to next cell. ENTER to add a new line.", this);
    Label1->move(20, 362);
    addbtn = plat::NewButton("Add All", plat::Picture::Check, {700, 352, 160, 40}, this);
    Closebtn = plat::NewButton("Close", plat::Picture::Cross, {875, 352, 160, 40}, this);
    setCancelButton(Closebtn);

    addgrid->installEventFilter(this);
    plat::Connect(addgrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                  [this](int column) { addgrid->sortItems(column); });
    plat::OnClick(addbtn, [this] { addbtnClick(); });
    plat::OnClick(Closebtn, [this] { ClosebtnClick(); });
}

bool Tquickfrm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses aimed at the grid itself are handled here.
    if (watched != addgrid || event->type() != QEvent::KeyPress) return Form::eventFilter(watched, event);
    if (const int leave = plat::LeaveGridPress(event)) {
        LeaveGrid(leave > 0);
        return true;
    }
    if (plat::IsEnterPress(event)) {
        char key = 13;
        plat::Guard([&] { addgridKeyPress(key); });
        return true;
    }
    // Moving down past the last line makes a new one to move to.
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && addgrid->currentRow() == addgrid->rowCount() - 1)
        AddLine();
    return false;
}

void Tquickfrm::AddLine() {
    const int row = addgrid->rowCount();
    addgrid->insertRow(row);
    for (int c = CallColumn; c < MemberColumn; ++c) addgrid->setItem(row, c, new QTableWidgetItem);
    auto* member = new QTableWidgetItem;
    member->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    member->setCheckState(Qt::Unchecked);
    addgrid->setItem(row, MemberColumn, member);
}

std::string Tquickfrm::Cell(int row, int column) const {
    const QTableWidgetItem* item = addgrid->item(row, column);
    return item ? plat::fromQ(item->text().trimmed()) : std::string();
}

void Tquickfrm::addgridKeyPress(char& Key) {
    if (Key != 13) return;
    AddLine();
    addgrid->setCurrentCell(addgrid->rowCount() - 1, CallColumn);
    addgrid->setFocus();
}

void Tquickfrm::addbtnClick() {
    if (mainfrm) {
        // Done first so the shared session row is back on the running session, with no grid edit
        // pending, before anything is stored.
        mainfrm->SettlePendingCheckin();
        mainfrm->ShowRunningSession();
    }
    int stored = 0;
    // A stored line leaves the grid at once, so that after a failure only unstored lines remain.
    for (int row = 0; row < addgrid->rowCount();) {
        // Lines with no call sign, blank or spaces only, stay in the grid; row advances only past
        // them, because removeRow shifts the next line into the same index.
        if (Cell(row, CallColumn).empty()) {
            ++row;
            continue;
        }
        StoreCheckIn(row);
        addgrid->removeRow(row);
        ++stored;
    }
    // With nothing stored the window stays open with its lines unchanged.
    if (stored == 0) return;
    addgrid->setRowCount(0);
    AddLine();
    Close();
}

void Tquickfrm::StoreCheckIn(int row) {
    const QTableWidgetItem* member = addgrid->item(row, MemberColumn);
    // Member is stored as true only for a ticked box; the other fields are the trimmed cell texts,
    // reshaped.
    dm->AddCheckin({UpperNonEmpty(Cell(row, CallColumn)), ProperCase(Cell(row, NameColumn)),
                    ProperCase(Cell(row, LocationColumn)), ServiceWord(),
                    member && member->checkState() == Qt::Checked});
}

void Tquickfrm::ClosebtnClick() { Close(); }

void Tquickfrm::LeaveGrid(bool forward) {
    // Focusing the grid first with a tab reason makes focusNextPrevChild step from the grid, not
    // from an editor inside it, to its neighbour in the tab chain.
    addgrid->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    focusNextPrevChild(forward);
}

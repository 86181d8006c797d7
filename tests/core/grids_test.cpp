// The main window's grids driven by mouse and keyboard: the highlighted row is the row every
// command acts on, and keys typed into the check-in grid are not lost.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <string>

#include "base/globals.h"
#include "core/data.h"
#include "core/hist.h"
#include "core/main.h"
#include "platform/dbgrid.h"
#include "platform/quickbox.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;

namespace {

const char* const LogRows = R"sql(
INSERT INTO members (callsign, Name, location, current, arrl, Type) VALUES
  ('WQZZ123', 'Zed Zorn', 'Boise', 'T', 'F', 'GMRS'),
  ('WQZZ789', 'Yves Young', 'Nampa', 'T', 'F', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S1', '10/05/2026', '9:00', '', 'Bob Bell', 'Tuesday Net', '2026-10-05 09:00:00.000', 'GMRS');
INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic, seq, type) VALUES
  ('WQZZ123', 'Zed Zorn', 'Boise', '10/05/2026', 1, 'S1', 0, 0, '2026-10-05 09:01:00.000', 'GMRS'),
  ('WQZZ789', 'Yves Young', 'Nampa', '10/05/2026', 1, 'S1', 0, 0, '2026-10-05 09:02:00.000', 'GMRS');
)sql";

class Grids : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        Seed(LogRows);
        Start();
    }

    static int HighlightedRow(plat::DBGrid* grid) {
        const auto rows = grid->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }
};

}  // namespace

TEST_F(Grids, ATickClickedOnAnotherRowHighlightsItAndDeleteTakesTheHighlightedRow) {
    Tmainfrm& m = *mainfrm;
    const struct {
        const char* page;
        plat::DBGrid* grid;
        plat::Table* table;
        int tickColumn;  // Traffic, ARRL
        const char* stored;  // its table in net.db
    } cases[] = {
        {"Check Ins", m.chkgrid, &dm->checkins, 7, "checkin"},
        {"People", m.membergrid, &dm->members, 7, "members"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        m.pages->setCurrentWidget(c.grid == m.chkgrid ? m.chktab : m.peeptab);
        QApplication::processEvents();
        c.table->last();
        ASSERT_EQ(HighlightedRow(c.grid), 1);

        QTest::mouseClick(c.grid->viewport(), Qt::LeftButton, {}, TickBox(c.grid, 0, c.tickColumn));
        ASSERT_EQ(c.table->state(), plat::DsState::Edit) << "the click reached the tick box";
        EXPECT_EQ(c.table->fieldByName("callsign").asString(), "WQZZ123");
        EXPECT_EQ(HighlightedRow(c.grid), 0);
        EXPECT_EQ(c.grid->currentIndex().row(), 0);
        EXPECT_EQ(c.grid->model()->headerData(0, Qt::Vertical).toString(), "I");

        // Delete, confirmed, takes the row the operator sees highlighted.
        const std::string highlighted =
            c.grid->model()->index(HighlightedRow(c.grid), 0).data().toString().toStdString();
        WhenModal([](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::Ok)->click();
        });
        c.grid->setFocus();
        QTest::keyClick(c.grid, Qt::Key_Delete);
        EXPECT_TRUE(ModalActionsDone());
        EXPECT_EQ(Stored(std::string("SELECT group_concat(callsign) FROM ") + c.stored), "WQZZ789");
        EXPECT_EQ(highlighted, "WQZZ123");
    }
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
}

TEST_F(Grids, ACharacterTypedIntoTheCheckInGridGoesOnToTheQuickSearchBox) {
    Tmainfrm& m = *mainfrm;
    // What the key gives when typed straight into the box over its selected text.
    m.srcbox->setText("old");
    m.ReturnToQuickSearch();
    QTest::keyClick(m.srcbox, Qt::Key_W);
    const std::string typedInTheBox = m.srcbox->lineEdit()->text().toStdString();
    ASSERT_NE(typedInTheBox, "old");

    m.srcbox->setText("old");
    m.chkgrid->setFocus();
    ASSERT_EQ(m.focusWidget(), m.chkgrid);
    QTest::keyClick(m.chkgrid, Qt::Key_W);
    EXPECT_TRUE(QuickSearchFocused());
    EXPECT_EQ(m.srcbox->lineEdit()->text().toStdString(), typedInTheBox);
    EXPECT_EQ(dm->checkins.state(), plat::DsState::Browse);  // no grid cell took the key
    EXPECT_EQ(Stored("SELECT group_concat(callsign) FROM checkin"), "WQZZ123,WQZZ789");
}

// A move the table refuses (a pending check-in whose call sign was blanked cannot be stored) leaves
// the highlight on the row the table stays on, the row every command acts on: a click on another
// check-in, or on another session in the history, which the check-in belongs with.
TEST_F(Grids, ARefusedMoveKeepsTheHighlightOnTheTablesRow) {
    dm->ndb.execute("INSERT INTO sessions (session, date, stime, netname, mod, servtyp) VALUES "
                    "('S0', '10/01/2026', '9:00', 'Older Net', '2026-10-01 09:00:00.000', 'GMRS');");
    dm->sess.refresh();
    const struct {
        const char* where;
        plat::DBGrid* grid;
        plat::Table* table;
    } cases[] = {{"check-in grid", mainfrm->chkgrid, &dm->checkins}, {"history", histfrm->DBGrid1, &dm->sess}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        sink.clear();
        QApplication::setActiveWindow(mainfrm);
        dm->checkins.last();
        mainfrm->chkgrid->setFocus();
        QTest::keyClick(mainfrm->chkgrid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Delete);  // the cell's editor opens with its text selected
        QTest::keyClick(editor, Qt::Key_Tab);
        ASSERT_EQ(dm->checkins.state(), plat::DsState::Edit);
        ASSERT_EQ(dm->checkinscallsign->asString(), "");
        if (c.grid == histfrm->DBGrid1) {
            histfrm->Show();
            QApplication::setActiveWindow(histfrm);
            sink.clear();  // opening the history on the newest session meets the same row
        }
        const int stays = c.table->recNo() - 1;
        c.grid->reload();
        const QRect other = c.grid->visualRect(c.grid->model()->index(1 - stays, 0));
        QTest::mouseClick(c.grid->viewport(), Qt::LeftButton, {}, other.center());
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_NE(sink.errors.front().find("callsign"), std::string::npos) << sink.errors.front();
        EXPECT_EQ(c.table->recNo() - 1, stays);
        EXPECT_EQ(HighlightedRow(c.grid), stays);
        EXPECT_EQ(c.grid->currentIndex().row(), stays);
        EXPECT_EQ(dm->sesssession->asString(), "S1");
        EXPECT_EQ(dm->checkins.recordCount(), 2);
        EXPECT_EQ(dm->checkins.state(), plat::DsState::Edit);  // still there to be put right
        dm->checkins.cancel();
    }
    EXPECT_EQ(Stored("SELECT group_concat(callsign) FROM checkin"), "WQZZ123,WQZZ789");
}

// A screen reader walks the member grid: the titles and the rows in view, not every cell of thousands
// of members; the table interface reaches any member; the cell the keys move to is the focused child,
// where the focus event finds it; and a tick toggled through the cell's action is stored as a click's
// is.
TEST_F(Grids, AssistiveTechnologyReadsTheRowsInViewReachesEveryRowAndTicks) {
    dm->ndb.execute("INSERT INTO members (callsign, Name, current, arrl, Type) WITH RECURSIVE n(i) AS (SELECT 1 "
                    "UNION ALL SELECT i + 1 FROM n WHERE i < 3000) SELECT printf('W%05d', i), 'Member', 'T', 'F', "
                    "'HAM' FROM n;");
    dm->members.refresh();
    mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
    plat::DBGrid* grid = mainfrm->membergrid;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    const auto name = [](QAccessibleInterface* object) {
        return object ? object->text(QAccessible::Name).toStdString() : std::string("(none)");
    };
    const int columns = grid->model()->columnCount();
    EXPECT_LT(table->childCount(), 100 * columns);
    EXPECT_EQ(name(table->child(0)), "CallSign");
    EXPECT_EQ(name(table->child(columns)), grid->model()->index(grid->rowAt(0), 0).data().toString().toStdString());
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 3002);
    EXPECT_EQ(name(cells->cellAt(2999, 0)), "W03000");

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Up);
    QAccessibleInterface* focused = table->focusChild();
    ASSERT_NE(focused, nullptr);
    ASSERT_NE(focused->tableCellInterface(), nullptr);
    EXPECT_EQ(name(cells->cellAt(focused->tableCellInterface()->rowIndex(), 0)), "WQZZ123");
    EXPECT_EQ(table->child(table->indexOfChild(focused)), focused);

    QAccessibleInterface* arrl = cells->cellAt(2999, 7);
    ASSERT_TRUE(arrl->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    arrl->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(cells->cellAt(2999, 7)->state().checked);  // a stored row's cells are made anew
    QTest::keyClick(grid, Qt::Key_Up);                      // the row is stored when left
    EXPECT_EQ(Stored("SELECT arrl FROM members WHERE callsign = 'W03000'"), "-1");
}

// The quick-search box's drop-down holds every member: a screen reader meets its entries while it is
// open, not with every walk of the main window.
TEST_F(Grids, AssistiveTechnologyMeetsTheQuickSearchEntriesWhileTheListIsOpen) {
    plat::QuickBox* box = mainfrm->srcbox;
    ASSERT_GT(box->count(), 0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box->view());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->childCount(), 0);
    box->showPopup();
    ASSERT_EQ(list->childCount(), box->count());
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), box->itemText(0));
    EXPECT_EQ(list->child(0)->role(), QAccessible::ListItem);
    box->hidePopup();
}

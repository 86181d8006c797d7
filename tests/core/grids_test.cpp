// The main window's grids driven by mouse and keyboard: the highlighted row is the row every
// command acts on, and keys typed into the check-in grid are not lost.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>

#include <string>

#include "core/data.h"
#include "core/globals.h"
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

    // Where a mouse click hits the tick box of a cell.
    static QPoint TickBox(plat::DBGrid* grid, int row, int column) {
        QStyleOptionViewItem opt;
        opt.initFrom(grid->viewport());
        opt.rect = grid->visualRect(grid->model()->index(row, column));
        opt.features = QStyleOptionViewItem::HasCheckIndicator;
        return grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, grid).center();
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

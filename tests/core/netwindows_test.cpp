/*
 * Tests for the net windows: the maintenance list, the add and edit forms, the net selector and
 * the script viewer, all built by CreateWindows on a seeded net.db. Nets are seeded with plain
 * SQL, then typed into the forms key by key or chosen by clicking grid lines, and the stored table
 * is read back through Nets. Modal dialogs are answered by actions queued with WhenModal before
 * the call that opens them, and ModalActionsDone shows that every queued action ran. The globals
 * gmrsmode, cfg.defmode, selnetname, selcontroller and dlgresult carry the selector's result out
 * of the dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include "base/globals.h"
#include "core/addnet.h"
#include "core/data.h"
#include "core/ednet.h"
#include "core/main.h"
#include "core/maint.h"
#include "core/netsel.h"
#include "core/script.h"
#include "core/warning.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;

namespace {

class NetWindows : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        CreateWindows();
    }

    // Nets as stored in net.db, by name: name, Sced, purp, script, controller, servtyp.
    std::vector<Row> Nets() {
        // Null script, controller and service come back as empty strings, so expected rows can be
        // written with "" for them.
        return StoredRows("SELECT name, Sced, purp, ifnull(script, ''), ifnull(controller, ''), "
                          "ifnull(servtyp, '') FROM nets ORDER BY name");
    }

    void SeedNets(const std::vector<Row>& rows) {
        for (const Row& r : rows)
            dm->ndb.execute("INSERT INTO nets VALUES ('" + r[0] + "', '" + r[1] + "', '" + r[2] + "', '" + r[3] +
                            "', '" + r[4] + "', '" + r[5] + "');");
        dm->nets.refresh();
        // Seeding ends with the first net by name current, which the edit window and the script
        // viewer then show.
        dm->nets.first();
    }

    static void Type(QWidget* w, const std::string& text) {
        const QStringList lines = plat::toQ(text).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A newline in the text becomes a Return key press, so multi-line scripts reach the
            // memo as separate lines.
            if (i > 0) QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClicks(w, lines[i]);
        }
    }

    // Fills the add or edit window's edits as the operator types them.
    static void TypeNet(NetRowForm* f, const Row& r) {
        const std::pair<QWidget*, std::string> typed[] = {
            {f->nettxt, r[0]}, {f->scedtxt, r[1]}, {f->purtxt, r[2]}, {f->scrtxt, r[3]}, {f->contxt, r[4]}};
        // The service, the sixth value, is never typed; the tests set it through the service box
        // instead.
        for (const auto& [edit, text] : typed) Type(edit, text);
    }

    // A click on a line of the grid, as the operator chooses a net.
    static void ClickRow(plat::DBGrid* grid, int row) {
        // The grid is reloaded first so its lines match the table just seeded before the click is
        // placed at a cell's centre.
        grid->reload();
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    void Locate(const std::string& name) { ASSERT_TRUE(dm->nets.locate({"name"}, {name})); }
};

std::vector<std::string> Titles(plat::DBGrid* g) {
    std::vector<std::string> t;
    for (const auto& c : g->columns()) t.push_back(c.title + "=" + c.field);
    return t;
}

TEST_F(NetWindows, LayoutOfTheFiveWindows) {
    const std::pair<plat::Form*, QSize> sizes[] = {{netfrm, {1357, 696}},   {addnetfrm, {805, 720}},
                                                  {ednetfrm, {813, 727}}, {scriptfrm, {1288, 879}},
                                                  {netselfrm, {970, 713}}};
    // A failing size is reported with the window's caption, to tell the five windows apart.
    for (const auto& [form, size] : sizes) EXPECT_EQ(form->maximumSize(), size) << form->caption();
    EXPECT_EQ(ednetfrm->caption(), "Edite Net Meeting");

    EXPECT_EQ(Titles(netfrm->DBGrid1),
              (std::vector<std::string>{"Name=name", "Scedule=Sced", "Purpose=purp", "Controller=controller"}));
    EXPECT_EQ(Titles(netselfrm->DBGrid1), (std::vector<std::string>{"Name=name", "Schedule=Sced"}));
    for (plat::DBGrid* g : {netfrm->DBGrid1, netselfrm->DBGrid1}) {
        EXPECT_TRUE(g->isReadOnly());
        EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    for (NetRowForm* f : std::initializer_list<NetRowForm*>{addnetfrm, ednetfrm}) {
        EXPECT_EQ(plat::TextLimit(f->nettxt), 100);
        EXPECT_EQ(plat::TextLimit(f->contxt), 60);
        EXPECT_EQ(plat::TextLimit(f->purtxt), 1000);
        EXPECT_EQ(plat::TextLimit(f->scedtxt), 255);
    }
    EXPECT_EQ(addnetfrm->servbox->title(), "Service Type");
    // No service is chosen when the add window first opens; a net saved that way is stored as HAM.
    EXPECT_EQ(addnetfrm->servbox->itemIndex(), -1);
    EXPECT_EQ(ednetfrm->srvbox->title(), "Service type");
    EXPECT_EQ(addnetfrm->addbtn->text(), "Add Another");
    EXPECT_FALSE(addnetfrm->addbtn->isEnabled());
    EXPECT_TRUE(scriptfrm->DBMemo1->isReadOnly());
}

TEST_F(NetWindows, AddStoresProperCaseAndTheServiceChosenBefore) {
    addnetfrm->Show();
    QApplication::processEvents();
    // Events are processed first so that the focus set on showing has taken effect before it is
    // checked.
    EXPECT_EQ(QApplication::focusWidget(), addnetfrm->nettxt);
    EXPECT_EQ(addnetfrm->row.state(), plat::DsState::Insert);
    EXPECT_FALSE(addnetfrm->addbtn->isEnabled());
    EXPECT_TRUE(addnetfrm->savebtn->isEnabled());

    TypeNet(addnetfrm, {"tuesday NIGHT net", "tuesdays AT 7pm", "Weekly NET for ARES", "Roll call\nTHEN traffic",
                        "john SMITH"});
    addnetfrm->savebtn->click();
    // Name, schedule and controller are stored in proper case, as "Tuesday Night Net"; the purpose
    // and the script keep their letters as typed.
    EXPECT_EQ(addnetfrm->nettxt->text(), "Tuesday Night Net");
    EXPECT_TRUE(addnetfrm->addbtn->isEnabled());
    EXPECT_FALSE(addnetfrm->savebtn->isEnabled());

    // The service is chosen before Add Another and stays chosen, so both Alpha and Bravo are
    // stored as GMRS.
    addnetfrm->servbox->setItemIndex(0);
    addnetfrm->addbtn->click();
    EXPECT_EQ(addnetfrm->nettxt->text(), "");
    TypeNet(addnetfrm, {"alpha", "daily", "p", "", ""});
    addnetfrm->savebtn->click();
    addnetfrm->addbtn->click();
    TypeNet(addnetfrm, {"bravo", "daily", "p", "", ""});
    addnetfrm->savebtn->click();

    EXPECT_EQ(Nets(), (std::vector<Row>{{"Alpha", "Daily", "p", "", "", "GMRS"},
                                          {"Bravo", "Daily", "p", "", "", "GMRS"},
                                          {"Tuesday Night Net", "Tuesdays At 7pm", "Weekly NET for ARES",
                                           "Roll call\nTHEN traffic", "John Smith", "HAM"}}));
    // Re-read: the grid lists the new net in its place and it stays the current row.
    EXPECT_EQ(dm->nets.recordCount(), 3);
    // Bravo, the last net saved, stays the current row after the table is re-read.
    EXPECT_EQ(dm->netsname->asString(), "Bravo");
    EXPECT_TRUE(sink.errors.empty());

    addnetfrm->closebtn->click();
    addnetfrm->Show();
    EXPECT_EQ(addnetfrm->servbox->itemIndex(), 0);  // kept from one showing to the next
}

TEST_F(NetWindows, AddWithoutARequiredColumnKeepsTheRowToComplete) {
    addnetfrm->Show();
    TypeNet(addnetfrm, {"night net", "", "p", "", "bob"});
    addnetfrm->savebtn->click();
    ASSERT_EQ(sink.errors.size(), 1u);
    // The error names the missing Sced column, and the row stays in insert with what was typed,
    // ready to be completed.
    EXPECT_NE(sink.errors[0].find("Sced"), std::string::npos);
    EXPECT_EQ(addnetfrm->row.state(), plat::DsState::Insert);
    // The name in the edit is already in proper case after the failed save.
    EXPECT_EQ(addnetfrm->nettxt->text(), "Night Net");
    EXPECT_TRUE(addnetfrm->savebtn->isEnabled());
    EXPECT_FALSE(addnetfrm->addbtn->isEnabled());

    Type(addnetfrm->scedtxt, "mondays");
    addnetfrm->savebtn->click();
    // Controller "bob" becomes "Bob", and with no service chosen the net is stored as HAM.
    EXPECT_EQ(Nets(), (std::vector<Row>{{"Night Net", "Mondays", "p", "", "Bob", "HAM"}}));
}

// The Close button and the frame both drop what the window left pending.
TEST_F(NetWindows, ClosingTheAddOrEditWindowDiscardsItsChanges) {
    SeedNets({{"Alpha", "Daily", "p", "s", "Ann", "HAM"}});
    for (bool byFrame : {false, true}) {
        addnetfrm->Show();
        TypeNet(addnetfrm, {"zulu", "x", "y", "", ""});
        // The first pass closes by the button, the second by the window frame; both must drop the
        // pending row.
        byFrame ? (void)addnetfrm->close() : addnetfrm->closebtn->click();
        EXPECT_FALSE(addnetfrm->isVisible());
        EXPECT_EQ(addnetfrm->row.state(), plat::DsState::Browse);

        ednetfrm->Show();
        Type(ednetfrm->nettxt, " changed");
        byFrame ? (void)ednetfrm->close() : ednetfrm->closebtn->click();
        EXPECT_FALSE(ednetfrm->isVisible());
        EXPECT_EQ(ednetfrm->row.state(), plat::DsState::Browse);
        // The dropped edit leaves Alpha current and unchanged.
        EXPECT_EQ(dm->netsname->asString(), "Alpha");
    }
    dm->nets.refresh();
    EXPECT_EQ(Nets(), (std::vector<Row>{{"Alpha", "Daily", "p", "s", "Ann", "HAM"}}));
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(NetWindows, EditShowsTheServiceAndStoresOnlyTheControllerInProperCase) {
    // Only the exact text GMRS selects item 0; HAM, empty and lower-case "gmrs" all select item 1,
    // and all three are saved back as HAM.
    const std::pair<std::string, int> cases[] = {{"GMRS", 0}, {"HAM", 1}, {"", 1}, {"gmrs", 1}};
    for (const auto& [servtyp, item] : cases) {
        SCOPED_TRACE(servtyp);
        dm->ndb.execute("DELETE FROM nets;");
        SeedNets({{"Alpha", "Daily", "p", "s", "Ann", servtyp}});
        ednetfrm->Show();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), ednetfrm->nettxt);
        EXPECT_EQ(ednetfrm->row.state(), plat::DsState::Edit);
        EXPECT_TRUE(ednetfrm->savebtn->isEnabled());
        EXPECT_EQ(ednetfrm->srvbox->itemIndex(), item);

        ednetfrm->nettxt->clear();
        ednetfrm->contxt->clear();
        Type(ednetfrm->nettxt, "alpha net");
        Type(ednetfrm->contxt, "mary JONES");
        ednetfrm->savebtn->click();
        EXPECT_FALSE(ednetfrm->isVisible());
        EXPECT_FALSE(ednetfrm->savebtn->isEnabled());
        // The name is stored as typed, "alpha net", while the controller becomes "Mary Jones".
        EXPECT_EQ(Nets(), (std::vector<Row>{{"alpha net", "Daily", "p", "s", "Mary Jones",
                                               item == 0 ? "GMRS" : "HAM"}}));
    }
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(NetWindows, DeleteAsksAndDeletesOnlyOnOk) {
    SeedNets({{"Alpha", "d", "p", "", "", ""}, {"Bravo", "d", "p", "", "", ""}, {"Charlie", "d", "p", "", "", ""}});
    netfrm->Show();
    ClickRow(netfrm->DBGrid1, 1);
    EXPECT_EQ(dm->netsname->asString(), "Bravo");

    // The action is queued before the click, since the warning is modal and the click does not
    // return until it is answered.
    WhenModal([](QWidget*) { warnfrm->cancelbtn->click(); });
    netfrm->delbtn->click();
    EXPECT_EQ(warnfrm->msglbl->text(), "Delete Bravo?");
    EXPECT_EQ(Nets().size(), 3u);

    ClickRow(netfrm->DBGrid1, 2);
    WhenModal([](QWidget*) { warnfrm->okbtn->click(); });
    netfrm->delbtn->click();
    EXPECT_EQ(warnfrm->msglbl->text(), "Delete Charlie?");
    // Charlie was deleted only after OK; Cancel before had left all three nets in place.
    EXPECT_EQ(Nets(), (std::vector<Row>{{"Alpha", "d", "p", "", "", ""}, {"Bravo", "d", "p", "", "", ""}}));
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(NetWindows, DeleteOnAnEmptyListReportsThatThereIsNoRow) {
    WhenModal([](QWidget*) { warnfrm->okbtn->click(); });
    netfrm->delbtn->click();
    // With no nets the question has an empty name, and the delete that follows reports one error.
    EXPECT_EQ(warnfrm->msglbl->text(), "Delete ?");
    EXPECT_EQ(sink.errors.size(), 1u);
}

// Closing the list drops an add still open in its window, and closes that window, which would
// otherwise go on typing into whatever net is current.
TEST_F(NetWindows, MaintenanceCloseDiscardsAPendingAddAndClosesItsWindow) {
    SeedNets({{"Alpha", "d", "p", "", "", "HAM"}});
    netfrm->Show();
    netfrm->addbtn->click();
    ASSERT_TRUE(addnetfrm->isVisible());
    TypeNet(addnetfrm, {"zulu", "x", "y", "", ""});
    // Closing the list closes the add window too and drops its pending row, so nothing new is
    // stored.
    netfrm->closebtn->click();
    EXPECT_FALSE(netfrm->isVisible());
    EXPECT_FALSE(addnetfrm->isVisible());
    EXPECT_EQ(addnetfrm->row.state(), plat::DsState::Browse);
    EXPECT_EQ(Nets(), (std::vector<Row>{{"Alpha", "d", "p", "", "", "HAM"}}));

    netfrm->Show();
    netfrm->editbtn->click();
    ASSERT_TRUE(ednetfrm->isVisible());
    Type(ednetfrm->purtxt, "changed");
    netfrm->closebtn->click();
    EXPECT_FALSE(ednetfrm->isVisible());
    EXPECT_EQ(Nets(), (std::vector<Row>{{"Alpha", "d", "p", "", "", "HAM"}}));
}

TEST_F(NetWindows, SelectorHandsOverTheChosenNetAndItsService) {
    SeedNets({{"Alpha", "d", "p", "", "ann lee", "GMRS"},
          {"Bravo", "d", "p", "", "Bob", "HAM"},
          {"Charlie", "d", "p", "", "", ""}});
    struct Case {
        int row;
        std::uint8_t defmode;
        bool gmrs;
    };
    // Alpha and Bravo give GMRS and amateur from their stored service whatever defmode says;
    // Charlie has no service, so defmode 0 gives GMRS and defmode 1 gives amateur.
    const Case cases[] = {{0, 1, true}, {1, 0, false}, {2, 0, true}, {2, 1, false}};
    for (const Case& c : cases) {
        // Each trace is the row times ten plus defmode, so 21 marks Charlie with defmode 1.
        SCOPED_TRACE(c.row * 10 + c.defmode);
        cfg.defmode = c.defmode;
        // gmrsmode is set to the opposite of the expected value, so a pass shows the selector set
        // it.
        gmrsmode = !c.gmrs;
        WhenModal([&](QWidget* w) {
            EXPECT_EQ(w, netselfrm);
            // dlgresult is -1 while the dialog is open and becomes 1 once a net is chosen.
            EXPECT_EQ(dlgresult, -1);
            ClickRow(netselfrm->DBGrid1, c.row);
            netselfrm->selbtn->click();
        });
        EXPECT_EQ(netselfrm->ShowModal(), plat::mrOk);
        EXPECT_EQ(dlgresult, 1);
        EXPECT_EQ(gmrsmode, c.gmrs);
        EXPECT_EQ(selnetname, dm->netsname->asString());  // the chosen net stays current
    }
    EXPECT_EQ(selnetname, "Charlie");
    // The last case chose Charlie, whose controller is empty.
    EXPECT_EQ(selcontroller, "");
    Locate("Alpha");
    WhenModal([](QWidget*) { netselfrm->selbtn->click(); });
    netselfrm->ShowModal();
    // The controller is handed over as stored, in lower case, with no proper casing.
    EXPECT_EQ(selcontroller, "ann lee");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(NetWindows, SelectorClosedWithoutChoosing) {
    SeedNets({{"Alpha", "d", "p", "", "Ann", "GMRS"}});
    selnetname = "before";
    WhenModal([](QWidget*) { netselfrm->closebtn->click(); });
    EXPECT_EQ(netselfrm->ShowModal(), plat::mrCancel);
    // The Close button gives dlgresult 2, while the frame's close box below leaves it at -1; both
    // return mrCancel.
    EXPECT_EQ(dlgresult, 2);

    WhenModal([](QWidget* w) { w->close(); });  // the frame's close box
    EXPECT_EQ(netselfrm->ShowModal(), plat::mrCancel);
    EXPECT_EQ(dlgresult, -1);
    // Neither way of closing touches the net name chosen before.
    EXPECT_EQ(selnetname, "before");
    EXPECT_TRUE(ModalActionsDone());
}

TEST_F(NetWindows, ScriptViewerFollowsTheCurrentNet) {
    SeedNets({{"Alpha", "d", "p", "Welcome to Alpha", "", ""}, {"Bravo", "d", "p", "Bravo script", "", ""}});
    scriptfrm->Show();
    EXPECT_EQ(scriptfrm->DBMemo1->toPlainText(), "Welcome to Alpha");
    Type(scriptfrm->DBMemo1, "typed");
    // The memo is read-only, so typing into it leaves the nets table in Browse.
    EXPECT_EQ(dm->nets.state(), plat::DsState::Browse);
    Locate("Bravo");
    // Making Bravo current changes the memo's text without the viewer being shown again.
    EXPECT_EQ(scriptfrm->DBMemo1->toPlainText(), "Bravo script");
    scriptfrm->closebtn->click();
    EXPECT_FALSE(scriptfrm->isVisible());
}

}  // namespace

// The windows an operator answers from the keyboard alone during a net: Return and keypad Enter press
// the focused button, Escape presses Cancel, and Enter in the quick-search box still checks in. Every
// command lies within the keyboard's reach: the menu bar, the Quick Add grid, and a Tab order that
// follows the layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/globals.h"
#include "core/addpeeps.h"
#include "core/config.h"
#include "core/data.h"
#include "core/exportdb.h"
#include "core/main.h"
#include "core/netsel.h"
#include "core/quickadd.h"
#include "core/warning.h"
#include "fcc/pickstate.h"
#include "platform/dbgrid.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;

namespace {

const char* const LogRows = R"sql(
INSERT INTO nets (name, Sced, purp, controller, servtyp) VALUES
  ('Monday Net', 'Mondays', 'Weekly', 'Ann Able', 'HAM'),
  ('Tuesday Net', 'Tuesdays', 'Weekly', 'Bob Bell', 'GMRS');
INSERT INTO members (callsign, Name, location, current, Type) VALUES
  ('WQBB222', 'Bob Bell', 'Nampa', '-1', 'GMRS'),
  ('WQCC333', 'Cy Cole', 'Eagle', '-1', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S1', '10/04/2026', '9:00', '10:0', 'Bob Bell', 'Tuesday Net', '2026-10-04 09:00:00.000', 'GMRS');
)sql";

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const Key Return{"Return", Qt::Key_Return, Qt::NoModifier};
const Key KeypadEnter{"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier};
const Key Escape{"Escape", Qt::Key_Escape, Qt::NoModifier};

// A key as the keyboard delivers it: to the window, which hands it to its focused control.
void Press(QWidget* window, const Key& key) { QTest::keyClick(window->windowHandle(), key.key, key.modifiers); }

// Moves the focus with Tab, as the operator does, until `target` has it.
void TabTo(QWidget* window, QWidget* target) {
    for (int i = 0; i < 30 && window->focusWidget() != target; ++i)
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(window->focusWidget(), target);
}

// Where the keyboard sends its keys: to the open menu, otherwise to the modal or the active window.
QWindow* KeyboardWindow() {
    QWidget* to = QApplication::activePopupWidget();
    if (!to) to = QApplication::activeModalWidget();
    if (!to) to = QApplication::activeWindow();
    EXPECT_NE(to, nullptr) << "no window takes the keyboard";
    return to ? to->windowHandle() : nullptr;
}

void Strike(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QWindow* to = KeyboardWindow()) QTest::keyClick(to, key, modifiers);
}

// Text typed key by key (a grid opens its cell editor at the first).
void Type(const char* text) {
    for (const char* c = text; *c; ++c)
        if (QWindow* to = KeyboardWindow()) QTest::keyClick(to, *c);
}

void Keys(const std::vector<Qt::Key>& keys) {
    for (Qt::Key k : keys) Strike(k);
}

// The control that has the focus, as the operator sees it: a radio button stands for its group.
QWidget* FocusedControl(const std::vector<QWidget*>& controls) {
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* c : controls)
        if (c == focus || (focus && c->isAncestorOf(focus))) return c;
    return focus;
}

// The controls Tab visits from `first`, one round and back to `first`.
std::vector<QWidget*> TabRound(QWidget* first, const std::vector<QWidget*>& controls) {
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited{FocusedControl(controls)};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Strike(Qt::Key_Tab);
        visited.push_back(FocusedControl(controls));
    }
    return visited;
}

void ActivateMain() {
    QApplication::setActiveWindow(mainfrm);
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainfrm));
    mainfrm->ReturnToQuickSearch();
}

class Keyboard : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        Seed(LogRows);
        Start();
    }
};

}  // namespace

TEST_F(Keyboard, NetSelectorTakesReturnAndEnterOnItsFocusedButton) {
    struct Case {
        Key key;
        plat::StyledButton* Tnetselfrm::*button;
        int result;
        const char* net;
    } cases[] = {
        {Return, &Tnetselfrm::closebtn, 2, ""},
        {KeypadEnter, &Tnetselfrm::selbtn, 1, "Tuesday Net"},
        {Return, &Tnetselfrm::selbtn, 1, "Tuesday Net"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.name + std::string(" on ") + (netselfrm->*c.button)->text().toStdString());
        selnetname.clear();
        WhenModal([&](QWidget*) {
            // The second net is chosen with the arrow keys, then the focus goes on to the button.
            netselfrm->DBGrid1->setFocus();
            QTest::keyClick(netselfrm->windowHandle(), Qt::Key_Home);
            QTest::keyClick(netselfrm->windowHandle(), Qt::Key_Down);
            TabTo(netselfrm, netselfrm->*c.button);
            Press(netselfrm, c.key);
        });
        netselfrm->ShowModal();
        EXPECT_TRUE(ModalActionsDone());
        EXPECT_FALSE(netselfrm->showing());
        EXPECT_EQ(dlgresult, c.result);
        EXPECT_EQ(selnetname, c.net);
    }
    EXPECT_TRUE(sink.errors.empty());
}

// The notice comes up from Enter in the quick-search box with OK focused; the keyboard closes it and
// the box takes the next call sign.
TEST_F(Keyboard, DuplicateNoticeClosesFromTheKeyboardAndTheQuickSearchGoesOn) {
    NewSession("Tuesday Net", "bob bell");
    ASSERT_TRUE(mainfrm->sessactive);
    TypeAndEnter("WQBB222");
    ASSERT_EQ(Stored("SELECT count(*) FROM checkin"), "1");

    const struct {
        Key key;
        std::uint8_t answer;
    } cases[] = {{Return, 1}, {KeypadEnter, 1}, {Escape, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.name);
        warnanswer = 0;
        WhenModal([&](QWidget* w) {
            ASSERT_EQ(w, warnfrm);
            EXPECT_EQ(plat::fromQ(warnfrm->msglbl->text()), "Duplicate entry ignored");
            EXPECT_EQ(warnfrm->focusWidget(), warnfrm->okbtn);
            Press(warnfrm, c.key);
        });
        TypeAndEnter("WQBB222");
        EXPECT_TRUE(ModalActionsDone());
        EXPECT_FALSE(warnfrm->showing());
        EXPECT_EQ(warnanswer, c.answer);
        EXPECT_TRUE(QuickSearchFocused());
    }
    TypeAndEnter("WQCC333");
    EXPECT_EQ(Stored("SELECT callsign FROM checkin ORDER BY seq, callsign"), "WQBB222|WQCC333");
    EXPECT_TRUE(sink.errors.empty());
}

// Return in a field types nothing and closes nothing, as before; on a button it presses it.
TEST_F(Keyboard, ConfigurationDialogTakesReturnAndEnterOnItsFocusedButton) {
    const std::string stored = ReadFile(folders.data() + "net.cfg");
    WhenModal([](QWidget*) {
        cfgfrm->nametxt->setFocus();
        QTest::keyClicks(cfgfrm->nametxt, "valley club");
        Press(cfgfrm, Return);
        EXPECT_TRUE(cfgfrm->showing());
        EXPECT_EQ(dlgresult, -1);
        TabTo(cfgfrm, cfgfrm->closebtn);
        Press(cfgfrm, KeypadEnter);
    });
    cfgfrm->ShowModal();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_EQ(dlgresult, 2);
    EXPECT_EQ(ReadFile(folders.data() + "net.cfg"), stored);

    WhenModal([](QWidget*) {
        cfgfrm->nametxt->setFocus();
        QTest::keyClicks(cfgfrm->nametxt, "valley club");
        TabTo(cfgfrm, cfgfrm->savebtn);
        Press(cfgfrm, Return);
    });
    cfgfrm->ShowModal();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_EQ(dlgresult, 1);
    EXPECT_EQ(cfg.orgname.str(), "Valley Club");
    EXPECT_TRUE(ReadFile(folders.data() + "net.cfg") != stored);
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Keyboard, EscapePressesCancelWhereTheWindowHasOne) {
    // The export window, from its folder box: nothing is exported.
    exportfrm->Show();
    exportfrm->dbfiletxt->setFocus();
    Press(exportfrm, Escape);
    EXPECT_FALSE(exportfrm->showing());
    EXPECT_FALSE(std::filesystem::exists(exportdir + "CVexport.zip"));

    // The state choice, with a state typed: the download is called off.
    statecancel = false;
    WhenModal([](QWidget*) {
        statefrm->st1->setFocus();
        QTest::keyClicks(statefrm->st1, "id");
        Press(statefrm, Escape);
    });
    statefrm->ShowModal();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_TRUE(statecancel);
    EXPECT_TRUE(statelist.empty());
    EXPECT_TRUE(sink.errors.empty());
}

// Alt or F10 gives the menu bar the keyboard with "Main" highlighted; the arrows and Return do the rest.
TEST_F(Keyboard, MenuBarCommandsRunFromAltOrF10WithTheArrowsAndReturn) {
    const struct {
        const char* command;
        std::vector<Qt::Key> keys;
        const char* window;
        bool modal;
    } cases[] = {
        {"Main > Printer Setup", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "Printer Setup", true},
        {"Config > Organization", {Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}, "Organization", false},
        {"Config > Net Maint", {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "Net Maintenance", false},
        {"Config > Export Database",
         {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         "Export Database",
         true},
        {"Config > Import Database > Corvane DB",
         {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right,
          Qt::Key_Return},
         "Import DB",
         false},
        {"Help > About", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "About", false},
    };
    const std::pair<const char*, std::function<void()>> openers[] = {
        {"F10", [] { Strike(Qt::Key_F10); }},
        {"Alt", [] {
             QTest::keyPress(mainfrm->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
             QTest::keyRelease(mainfrm->windowHandle(), Qt::Key_Alt);
         }},
    };
    for (const auto& [opener, open] : openers)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(opener) + ", " + c.command);
            ActivateMain();
            QString shown;
            if (c.modal)
                WhenModal([&](QWidget* w) {
                    shown = w->windowTitle();
                    w->close();
                });
            open();
            // Keys that missed the menu bar would land in the quick-search box.
            ASSERT_EQ(mainfrm->mainmnu->activeAction(), mainfrm->mainitem->menuAction());
            Keys(c.keys);
            if (c.modal) {
                EXPECT_TRUE(ModalActionsDone());
            } else if (QWidget* w = QApplication::activeWindow(); w && w != mainfrm) {
                shown = w->windowTitle();
                w->close();
            }
            EXPECT_EQ(shown.toStdString(), c.window);
            while (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        }
    EXPECT_TRUE(sink.errors.empty());
}

// Tab and Shift+Tab move between the cells; Ctrl+Tab and Ctrl+Shift+Tab leave the grid, keeping what
// a cell being typed in holds; Escape presses Close, and Add All runs from the keyboard.
TEST_F(Keyboard, QuickAddIsLeftWithCtrlTabAndClosedWithEscape) {
    NewSession("Tuesday Net");
    QTableWidget* grid = quickfrm->addgrid;
    WhenModal([&](QWidget*) {
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        Type("w1aw");
        Strike(Qt::Key_Tab);
        Type("ann able");
        Strike(Qt::Key_Tab);
        Type("boise");
        Strike(Qt::Key_Tab);
        ASSERT_EQ(grid->currentColumn(), 3);
        // The call sign stays in view beside the Member tick it belongs to.
        EXPECT_EQ(grid->columnViewportPosition(0), 0);
        EXPECT_LT(grid->columnViewportPosition(3) + 20, grid->viewport()->width());
        Strike(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(grid->currentColumn(), 2);
        EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid);
        Strike(Qt::Key_Tab);
        EXPECT_EQ(grid->currentColumn(), 3);

        const struct {
            const char* name;
            bool typing;  // a cell is being typed in when the key comes
            Qt::KeyboardModifiers modifiers;
            QWidget* lands;
        } leaves[] = {
            {"Ctrl+Tab on the Member cell", false, Qt::ControlModifier, quickfrm->addbtn},
            {"Ctrl+Shift+Tab on the Member cell", false, Qt::ControlModifier | Qt::ShiftModifier, quickfrm->Closebtn},
            {"Ctrl+Tab while typing a name", true, Qt::ControlModifier, quickfrm->addbtn},
            {"Ctrl+Shift+Tab while typing a name", true, Qt::ControlModifier | Qt::ShiftModifier, quickfrm->Closebtn},
        };
        for (const auto& l : leaves) {
            SCOPED_TRACE(l.name);
            grid->setFocus();
            grid->setCurrentCell(0, l.typing ? 1 : 3);
            if (l.typing) Type("cy cole");
            Strike(Qt::Key_Tab, l.modifiers);
            EXPECT_EQ(QApplication::focusWidget(), l.lands);
            EXPECT_EQ(grid->item(0, 1)->text().toStdString(), l.typing ? "cy cole" : "ann able");
            EXPECT_TRUE(quickfrm->showing());
        }

        grid->setFocus();
        Strike(Qt::Key_Escape);
        EXPECT_FALSE(quickfrm->showing());
    });
    mainfrm->MenuItem3Click();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "0");

    // Reopened, the typed line is still there, and Add All is reached and pressed from the keyboard.
    WhenModal([&](QWidget*) {
        EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "w1aw");
        grid->setFocus();
        Strike(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), quickfrm->addbtn);
        Strike(Qt::Key_Return);
    });
    mainfrm->MenuItem3Click();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_FALSE(quickfrm->showing());
    EXPECT_EQ(Stored("SELECT callsign || ',' || name || ',' || location FROM checkin"), "W1AW,Cy Cole,Boise");
    EXPECT_TRUE(sink.errors.empty());
}

// Escape does what Close does; Return on the highlighted net selects it.
TEST_F(Keyboard, NetSelectorAndOrganizationAnswerEscapeAndReturnFromTheirControls) {
    const std::string started = "SELECT netname FROM sessions WHERE session <> 'S1' ORDER BY mod";
    const struct {
        Key key;
        int result;
        const char* stored;
    } selector[] = {
        {Escape, 2, ""},
        {Return, 1, "Tuesday Net"},
        {KeypadEnter, 1, "Tuesday Net|Tuesday Net"},
    };
    for (const auto& c : selector) {
        SCOPED_TRACE(std::string("Net Selector, ") + c.key.name);
        WhenModal([&](QWidget*) {
            netselfrm->DBGrid1->setFocus();
            Strike(Qt::Key_Home);
            Strike(Qt::Key_Down);
            if (c.result == 1) {
                // The repeats of an Enter held down since New Session choose nothing.
                for (int i = 0; i < 3; ++i)
                    QTest::simulateEvent(netselfrm->windowHandle(), true, c.key.key, c.key.modifiers, "\r", true);
                QTest::simulateEvent(netselfrm->windowHandle(), false, c.key.key, c.key.modifiers, "\r", false);
                EXPECT_TRUE(netselfrm->showing());
            }
            Press(netselfrm, c.key);
            EXPECT_FALSE(netselfrm->showing());
        });
        mainfrm->newbtn->click();
        EXPECT_TRUE(ModalActionsDone());
        EXPECT_EQ(dlgresult, c.result);
        EXPECT_EQ(Stored(started), c.stored);
        if (mainfrm->sessactive) mainfrm->endbtn->click();
    }

    const std::string config = ReadFile(folders.data() + "net.cfg");
    const std::string name = cfg.orgname.str();
    for (QWidget* from : std::initializer_list<QWidget*>{cfgfrm->nametxt, cfgfrm->srvbox}) {
        SCOPED_TRACE(std::string("Organization, from ") + from->metaObject()->className());
        mainfrm->cfgmnuClick();
        ASSERT_TRUE(cfgfrm->showing());
        QApplication::setActiveWindow(cfgfrm);
        QTest::keyClicks(cfgfrm->nametxt, "valley club");
        from->setFocus();
        Strike(Qt::Key_Escape);
        EXPECT_FALSE(cfgfrm->showing());
        EXPECT_EQ(dlgresult, 2);
        EXPECT_EQ(cfg.orgname.str(), name);
        EXPECT_EQ(ReadFile(folders.data() + "net.cfg"), config);
    }
    EXPECT_TRUE(sink.errors.empty());
}

// Tab goes top to bottom and left to right, round to where it started.
TEST_F(Keyboard, TabFollowsTheLayoutInTheMainWindowAndAddPeople) {
    NewSession("Tuesday Net");
    ActivateMain();
    mainfrm->controltxt->setFocus();
    QTest::keyClicks(mainfrm->controltxt, " jr");  // a change to save: Save Changes takes the focus too
    ASSERT_TRUE(mainfrm->savebtn->isEnabled());
    QWidget* tabs = mainfrm->pages->tabBar();
    const std::vector<QWidget*> checkIns{tabs, mainfrm->datetxt, mainfrm->timetxt, mainfrm->netnametxt,
                                         mainfrm->findbtn, mainfrm->controltxt, mainfrm->newbtn, mainfrm->savebtn,
                                         mainfrm->endbtn, mainfrm->srcbox, mainfrm->chkgrid, mainfrm->prnbox,
                                         mainfrm->printbtn, mainfrm->fccbtn, mainfrm->closebtn};
    mainfrm->newbtn->setEnabled(true);  // both session buttons at once, to see their places
    std::vector<QWidget*> round = checkIns;
    round.push_back(tabs);
    EXPECT_EQ(TabRound(tabs, checkIns), round);

    mainfrm->pages->setCurrentWidget(mainfrm->peeptab);
    EXPECT_EQ(TabRound(tabs, {tabs, mainfrm->membergrid, mainfrm->backbtn}),
              (std::vector<QWidget*>{tabs, mainfrm->membergrid, mainfrm->backbtn, tabs}));

    // Add Another is disabled until a member is saved.
    WhenModal([](QWidget*) {
        Taddpeepfrm* w = addpeepfrm;
        const std::vector<QWidget*> controls{w->calltxt,   w->srchbtn, w->nametxt, w->loctxt, w->phonetxt, w->handletxt,
                                             w->membox,    w->arrlbox, w->srvbox,  w->savebtn, w->closebtn};
        std::vector<QWidget*> expected = controls;
        expected.push_back(w->calltxt);
        EXPECT_EQ(TabRound(w->calltxt, controls), expected);
        w->closebtnClick();
    });
    mainfrm->addpeepsClick();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_TRUE(sink.errors.empty());
}

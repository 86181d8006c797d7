// Every command within reach of the keyboard alone: the menu bar, the Quick Add grid, the dialogs'
// Escape and Return, and a Tab order that follows the layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <vector>

#include "base/globals.h"
#include "core/about.h"
#include "core/addpeeps.h"
#include "core/config.h"
#include "core/exportdb.h"
#include "core/import.h"
#include "core/main.h"
#include "core/maint.h"
#include "core/netsel.h"
#include "core/quickadd.h"
#include "platform/dbgrid.h"
#include "platform/quickbox.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;

namespace {

const char* const LogRows = R"sql(
INSERT INTO nets (name, Sced, purp, controller, servtyp) VALUES
  ('Monday Net', 'Mondays', 'Weekly', 'Ann Able', 'HAM'),
  ('Tuesday Net', 'Tuesdays', 'Weekly', 'Bob Bell', 'GMRS');
INSERT INTO members (callsign, Name, location, current, Type) VALUES ('WQBB222', 'Bob Bell', 'Nampa', '-1', 'GMRS');
)sql";

// A key where the keyboard sends it: to the open menu, otherwise to the modal or the active window.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::activePopupWidget();
    if (!to) to = QApplication::activeModalWidget();
    if (!to) to = QApplication::activeWindow();
    ASSERT_NE(to, nullptr) << "no window takes the keyboard";
    QTest::keyClick(to->windowHandle(), key, modifiers);
}

// Text typed key by key, each going where the keyboard sends it (a grid opens its cell editor).
void Type(const char* text) {
    for (const char* c = text; *c; ++c) {
        QWidget* to = QApplication::activeModalWidget();
        if (!to) to = QApplication::activeWindow();
        ASSERT_NE(to, nullptr) << "no window takes the keyboard";
        QTest::keyClick(to->windowHandle(), *c);
    }
}

void Keys(const std::vector<Qt::Key>& keys) {
    for (Qt::Key k : keys) Key(k);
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
        Key(Qt::Key_Tab);
        visited.push_back(FocusedControl(controls));
    }
    return visited;
}

class KeyboardReach : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        Seed(LogRows);
        Start();
    }

    static void ActivateMain() {
        QApplication::setActiveWindow(mainfrm);
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainfrm));
        mainfrm->ReturnToQuickSearch();
    }
};

}  // namespace

// Alt or F10 gives the menu bar the keyboard with "Main" highlighted; the arrows and Return do the rest.
TEST_F(KeyboardReach, MenuBarCommandsRunFromAltOrF10WithTheArrowsAndReturn) {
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
        {"F10", [] { Key(Qt::Key_F10); }},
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
            EXPECT_EQ(mainfrm->mainmnu->activeAction(), mainfrm->mainitem->menuAction());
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
TEST_F(KeyboardReach, QuickAddIsLeftWithCtrlTabAndClosedWithEscape) {
    NewSession("Tuesday Net");
    QTableWidget* grid = quickfrm->addgrid;
    WhenModal([&](QWidget*) {
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        Type("w1aw");
        Key(Qt::Key_Tab);
        Type("ann able");
        Key(Qt::Key_Tab);
        Type("boise");
        Key(Qt::Key_Tab);
        ASSERT_EQ(grid->currentColumn(), 3);
        // The call sign stays in view beside the Member tick it belongs to.
        EXPECT_EQ(grid->columnViewportPosition(0), 0);
        EXPECT_LT(grid->columnViewportPosition(3) + 20, grid->viewport()->width());
        Key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(grid->currentColumn(), 2);
        EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid);
        Key(Qt::Key_Tab);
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
            Key(Qt::Key_Tab, l.modifiers);
            EXPECT_EQ(QApplication::focusWidget(), l.lands);
            EXPECT_EQ(grid->item(0, 1)->text().toStdString(), l.typing ? "cy cole" : "ann able");
            EXPECT_TRUE(quickfrm->showing());
        }

        grid->setFocus();
        Key(Qt::Key_Escape);
        EXPECT_FALSE(quickfrm->showing());
    });
    mainfrm->MenuItem3Click();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_EQ(Stored("SELECT count(*) FROM checkin"), "0");

    // Reopened, the typed line is still there, and Add All is reached and pressed from the keyboard.
    WhenModal([&](QWidget*) {
        EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "w1aw");
        grid->setFocus();
        Key(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), quickfrm->addbtn);
        Key(Qt::Key_Return);
    });
    mainfrm->MenuItem3Click();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_FALSE(quickfrm->showing());
    EXPECT_EQ(Stored("SELECT callsign || ',' || name || ',' || location FROM checkin"), "W1AW,Cy Cole,Boise");
    EXPECT_TRUE(sink.errors.empty());
}

// Escape does what Close does; Return on the highlighted net selects it.
TEST_F(KeyboardReach, NetSelectorAndOrganizationAnswerEscapeAndReturnFromTheirControls) {
    const std::string sessions = "SELECT netname FROM sessions ORDER BY mod";
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result;
        const char* stored;
    } selector[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 2, ""},
        {"Return", Qt::Key_Return, Qt::NoModifier, 1, "Tuesday Net"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1, "Tuesday Net|Tuesday Net"},
    };
    for (const auto& c : selector) {
        SCOPED_TRACE(std::string("Net Selector, ") + c.name);
        WhenModal([&](QWidget*) {
            netselfrm->DBGrid1->setFocus();
            Key(Qt::Key_Home);
            Key(Qt::Key_Down);
            if (c.result == 1) {
                // The repeats of an Enter held down since New Session choose nothing.
                for (int i = 0; i < 3; ++i)
                    QTest::simulateEvent(netselfrm->windowHandle(), true, c.key, c.modifiers, "\r", true);
                EXPECT_TRUE(netselfrm->showing());
            }
            Key(c.key, c.modifiers);
            EXPECT_FALSE(netselfrm->showing());
        });
        mainfrm->newbtn->click();
        EXPECT_TRUE(ModalActionsDone());
        EXPECT_EQ(dlgresult, c.result);
        EXPECT_EQ(Stored(sessions), c.stored);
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
        Key(Qt::Key_Escape);
        EXPECT_FALSE(cfgfrm->showing());
        EXPECT_EQ(dlgresult, 2);
        EXPECT_EQ(cfg.orgname.str(), name);
        EXPECT_EQ(ReadFile(folders.data() + "net.cfg"), config);
    }
    EXPECT_TRUE(sink.errors.empty());
}

// Tab goes top to bottom and left to right, round to where it started.
TEST_F(KeyboardReach, TabFollowsTheLayoutInTheMainWindowAndAddPeople) {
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

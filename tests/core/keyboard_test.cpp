// The windows an operator answers from the keyboard alone during a net: Return and keypad Enter press
// the focused button, Escape presses Cancel, and Enter in the quick-search box still checks in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <filesystem>

#include "base/globals.h"
#include "core/config.h"
#include "core/data.h"
#include "core/exportdb.h"
#include "core/main.h"
#include "core/netsel.h"
#include "core/warning.h"
#include "fcc/pickstate.h"
#include "platform/dbgrid.h"
#include "platform/qtext.h"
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

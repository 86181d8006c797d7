#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <map>

#include "app/forms.h"
#include "base/busy.h"
#include "base/choice.h"
#include "base/globals.h"
#include "core/about.h"
#include "core/addnet.h"
#include "core/addpeeps.h"
#include "core/config.h"
#include "core/data.h"
#include "core/editpeeps.h"
#include "core/ednet.h"
#include "core/edsession.h"
#include "core/exportdb.h"
#include "core/hist.h"
#include "core/import.h"
#include "core/main.h"
#include "core/maint.h"
#include "core/netsel.h"
#include "core/quickadd.h"
#include "core/script.h"
#include "core/warning.h"
#include "fcc/dlpath.h"
#include "fcc/dlsequencial.h"
#include "fcc/fcc.h"
#include "fcc/fccdb.h"
#include "fcc/fccres.h"
#include "fcc/pickstate.h"
#include "support/folders.h"
#include "support/modal.h"
#include "support/program.h"

using namespace testsupport;

namespace {

// Runs the start-up as the program does, from creating the windows to the main window's show step.
class Startup : public ::testing::Test {
protected:
    void TearDown() override {
        if (mainfrm) mainfrm->hide();
        DestroyForms();
        plat::ClearExitRequest();
    }

    void Start(const QStringList& args = {}) {
        CreateForms(args);
        mainfrm->Show();
        QApplication::processEvents();
    }

    ProgramFolders folders;
    RecordingSink sink;
};

}  // namespace

TEST_F(Startup, FirstStartAsksForTheConfigurationAndGoesOnWhenSaved) {
    WhenModal([](QWidget* w) {
        ASSERT_EQ(w, cfgfrm);
        cfgfrm->nametxt->setText("radio club of the valley");
        cfgfrm->savebtnClick();
    });
    Start();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_FALSE(plat::ExitRequested());
    EXPECT_EQ(mainfrm->caption(), "Corvane v2.0.3");
    EXPECT_TRUE(fs::exists(folders.data() + "net.db"));
    EXPECT_TRUE(fs::exists(folders.data() + "fcc.db"));
    EXPECT_EQ(cfg.orgname.str(), "Radio Club Of The Valley");
    EXPECT_EQ(fs::file_size(folders.data() + "net.cfg"), 2818u);
    EXPECT_TRUE(dm->sess.active());
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Startup, GateEndsTheProgramWithCodeFiveWhenTheConfigurationIsNotSaved) {
    for (bool byFrame : {false, true}) {
        SCOPED_TRACE(byFrame ? "closed by the frame" : "Close button");
        WhenModal([byFrame](QWidget*) {
            if (byFrame)
                cfgfrm->close();
            else
                cfgfrm->closebtnClick();
        });
        WhenModal([](QWidget* w) {
            ASSERT_EQ(w, warnfrm);
            EXPECT_EQ(warnfrm->msglbl->text().toStdString(),
                      "Without a configuaration file Corvane cannot continue.");
            warnfrm->okbtnClick();
        });
        Start();
        EXPECT_TRUE(ModalActionsDone());
        EXPECT_EQ(plat::ExitRequested(), 5);
        TearDown();
        // The default configuration written by the first attempt passes the gate next time.
        if (!byFrame) fs::remove(folders.data() + "net.cfg");
    }
}

TEST_F(Startup, EveryWindowExistsOnceWithItsCaptionAndNoneIsVisible) {
    WriteCompleteConfig(folders);
    CreateForms({});
    const std::pair<plat::Form*, const char*> windows[] = {
        {cfgfrm, "Organization"},         {netfrm, "Net Maintenance"},     {addnetfrm, "Add NET Meetings"},
        {ednetfrm, "Edite Net Meeting"},  {addpeepfrm, "Add People"},      {edpeepfrm, "Edit People"},
        {scriptfrm, "Net Script viewer"}, {netselfrm, "Net Selector"},     {histfrm, "Net History"},
        {edsesfrm, "edsesfrm"},           {aboutfrm, "About"},             {warnfrm, "Warning"},
        {myhttp, "FCC License Lookup"},   {resfrm, "Multi Result"},        {impdb, "Import DB"},
        {exportfrm, "Export Database"},   {fccfrm, "FCC Database Import"}, {pathfrm, "DB download path"},
        {busyfrm, "System Busy"},         {statefrm, "State choices"},     {choosefrm, "Choose"},
        {quickfrm, "Quick Add Users"},    {dlfrm, "File Downloads"}};
    ASSERT_NE(mainfrm, nullptr);
    ASSERT_NE(dm, nullptr);
    for (const auto& [form, caption] : windows) {
        ASSERT_NE(form, nullptr) << caption;
        EXPECT_EQ(form->caption(), caption);
        EXPECT_FALSE(form->showing()) << caption;
    }
    EXPECT_FALSE(mainfrm->showing());
}

TEST_F(Startup, CompleteConfigurationShowsNoDialog) {
    WriteCompleteConfig(folders);
    Start();
    EXPECT_FALSE(cfgfrm->showing());
    EXPECT_FALSE(plat::ExitRequested());
    EXPECT_EQ(mainfrm->caption(), "Corvane v2.0.3");
}

TEST_F(Startup, NewArgumentInAnyCaseResetsTheDataFiles) {
    const struct {
        QStringList args;
        bool reset;
    } cases[] = {{{"NEW"}, true}, {{"new"}, true}, {{"New", "x"}, true}, {{"old"}, false}, {{"x", "NEW"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        WriteCompleteConfig(folders);
        const std::string unreadable(4096, 'x');
        WriteFile(folders.data() + "fcc.db", unreadable);  // a damaged license file is not replaced unless reset
        sink.clear();
        if (c.reset) {  // the reset removed net.cfg: the gate asks, and nobody saves here
            WhenModal([](QWidget*) { cfgfrm->closebtnClick(); });
            WhenModal([](QWidget*) { warnfrm->okbtnClick(); });
        }
        Start(c.args);
        EXPECT_EQ(sink.messages, c.reset ? std::vector<std::string>{"All files have been reset."}
                                         : std::vector<std::string>{});
        EXPECT_EQ(ReadFile(folders.data() + "fcc.db") != unreadable, c.reset);
        EXPECT_EQ(plat::ExitRequested().has_value(), c.reset);
        TearDown();
        fs::remove_all(folders.data());
    }
}

TEST_F(Startup, ResetWithNoFilesStillReports) {
    WhenModal([](QWidget*) { cfgfrm->closebtnClick(); });
    WhenModal([](QWidget*) { warnfrm->okbtnClick(); });
    Start({"NEW"});
    EXPECT_EQ(sink.messages, std::vector<std::string>{"All files have been reset."});
}

namespace {

// The real program as processes on a virtual X display, with its data under a temporary LOCALAPPDATA.
class StartupProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (QProcess::execute("sh", {"-c", "command -v Xvfb && command -v xdotool"}) != 0)
            GTEST_SKIP() << "Xvfb or xdotool missing";
        // The server picks a free display itself and writes its number once it is ready.
        xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        ASSERT_TRUE(xvfb.waitForStarted());
        ASSERT_TRUE(xvfb.waitForReadyRead(10000));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("LOCALAPPDATA", QString::fromStdString(folders.root.str()));
        env.insert("DISPLAY", ":" + QString::fromLatin1(xvfb.readLine()).trimmed());
        env.insert("QT_QPA_PLATFORM", "xcb");
    }

    void TearDown() override {
        for (auto& p : programs)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        xvfb.terminate();
        xvfb.waitForFinished();
    }

    QProcess& Launch(const std::string& workingFolder = "") {
        auto& program = *programs.emplace_back(std::make_unique<QProcess>());
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(workingFolder));
        program.start(CORVANE_BIN, {});
        EXPECT_TRUE(program.waitForStarted());
        return program;
    }

    // Runs an xdotool pipeline on the display; answers whether it succeeded within 15 s.
    bool Xdo(const QString& script) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("sh", {"-c", "timeout 15 sh -c '" + script + "'"});
        return tool.waitForFinished(20000) && tool.exitCode() == 0;
    }
    static QString FindWindow(const QString& title) {
        return QString("xdotool search --sync --onlyvisible --name \"^%1$\" | head -1").arg(title);
    }
    bool Shown(const QString& title) { return Xdo(FindWindow(title)); }

    // Clicks a point of the window with this exact title once it is shown.
    bool Click(const QString& title, int x, int y) {
        return Xdo(FindWindow(title) +
                   QString(" | xargs -I{} xdotool mousemove --window {} %1 %2 click 1").arg(x).arg(y));
    }

    // Presses OK in a message box with this title: its button lies at the lower right corner.
    bool PressOk(const QString& title) {
        return Xdo(FindWindow(title) +
                   " | xargs -I{} sh -c \"eval \\$(xdotool getwindowgeometry --shell {}); "
                   "xdotool mousemove --window {} \\$((WIDTH-60)) \\$((HEIGHT-20)) click 1\"");
    }

    static bool Ends(QProcess& program) {
        if (program.waitForFinished(15000)) return program.exitStatus() == QProcess::NormalExit;
        program.kill();
        program.waitForFinished();
        return false;
    }

    ProgramFolders folders;
    QProcess xvfb;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> programs;
};

}  // namespace

TEST_F(StartupProcess, GateExitCodeOfTheRealProgram) {
    QProcess& program = Launch();
    EXPECT_TRUE(Click("Organization", 760, 538));  // the Close button
    QThread::msleep(300);
    EXPECT_TRUE(Click("Warning", 296, 212));  // the OK button
    ASSERT_TRUE(Ends(program));
    EXPECT_EQ(program.exitCode(), 5);
    EXPECT_TRUE(fs::exists(folders.data() + "net.cfg"));
}

namespace {
// Every entry under a folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Snapshot(const fs::path& dir) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> all;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        all[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return all;
}
}  // namespace

TEST_F(StartupProcess, OneProgramPerDataFolderAndACrashedOneDoesNotBlock) {
    WriteCompleteConfig(folders);
    QProcess& first = Launch();
    ASSERT_TRUE(Shown("Corvane v2.0.3"));
    QThread::msleep(300);
    const auto before = Snapshot(folders.data());

    QProcess& second = Launch();
    EXPECT_TRUE(PressOk("corvane"));
    ASSERT_TRUE(Ends(second));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(Snapshot(folders.data()), before);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();  // as a crash: the lock stays behind
    first.waitForFinished();
    ASSERT_TRUE(fs::exists(folders.data() + "corvane.lock"));
    QProcess& third = Launch();
    EXPECT_TRUE(Shown("Corvane v2.0.3"));
    EXPECT_EQ(third.state(), QProcess::Running);
}

// A damaged net.cfg: one report, then the configuration dialog asks again; nothing is made in the
// folder the program was started from, and closing the dialog unsaved leaves the operator's file as
// it was.
TEST_F(StartupProcess, DamagedConfigurationIsReportedAndAskedForAgain) {
    TCfgRec relative;
    relative.orgname.set("Valley Net Club");
    relative.dbdir.set("db");
    relative.expdir.set("export/");
    relative.dldir.set("download/");
    std::string noise(10'000'000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 11);
    const std::pair<const char*, std::string> cases[] = {
        {"relative folders", std::string(reinterpret_cast<const char*>(&relative), sizeof relative)},
        {"10 MB of noise", noise},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TempDir startedFrom;
        fs::create_directories(folders.data());
        WriteFile(folders.data() + "net.cfg", bytes);
        QProcess& program = Launch(startedFrom.str());
        EXPECT_TRUE(PressOk("Error"));
        EXPECT_TRUE(Shown("Organization"));
        EXPECT_TRUE(fs::is_empty(startedFrom.path()));
        EXPECT_TRUE(ReadFile(folders.data() + "net.cfg") == bytes);
        EXPECT_TRUE(Click("Organization", 760, 538));  // the Close button
        QThread::msleep(300);
        EXPECT_TRUE(Click("Warning", 296, 212));  // the OK button
        ASSERT_TRUE(Ends(program));
        EXPECT_EQ(program.exitCode(), 5);
        EXPECT_TRUE(ReadFile(folders.data() + "net.cfg") == bytes);
    }
}

// A logout or shutdown during a net: the real program gets the signal and closes as Close does, with
// the net control retyped but not saved; once while the warning dialog asks about a check-in after an
// earlier question was answered OK, which must not count as the answer to this one.
TEST_F(StartupProcess, ALogoutDuringANetEndsItAsCloseDoes) {
    WriteCompleteConfig(folders);
    const std::string log = folders.data() + "net.db";
    const QString main = "Corvane v2.0.3";
    const struct {
        int signal;
        const char* name;
        bool questionOpen;
    } cases[] = {{SIGTERM, "SIGTERM", false}, {SIGINT, "SIGINT", false}, {SIGHUP, "SIGHUP with a question open", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file(TemplateDir() / "net.db1", log, fs::copy_options::overwrite_existing);
        ExecSql(log, R"sql(
INSERT INTO nets (name, Sced, purp, controller, servtyp) VALUES ('Tuesday Net', 'Tuesdays', 'Weekly', 'Bob Bell', 'GMRS');
INSERT INTO members (callsign, Name, location, current, Type) VALUES
  ('WQBB222', 'Bob Bell', 'Nampa', '-1', 'GMRS'), ('WQCC333', 'Cy Cole', 'Eagle', '-1', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S-OLD', '09/01/2026', '15:0', '21:0', 'Bob Bell', 'Tuesday Net', '2026-09-01 21:00:00.000', 'GMRS');
)sql");
        // The session started here as "control,end time,check-ins".
        const auto started = [&] {
            const auto rows = StoredRows(log, "SELECT control || ',' || ifnull(etime, '') || ',' || ifnull((SELECT "
                                              "group_concat(callsign) FROM checkin WHERE checkin.session = "
                                              "sessions.session), '') FROM sessions WHERE session <> 'S-OLD'");
            return rows.size() == 1 ? rows[0][0] : std::to_string(rows.size()) + " sessions";
        };
        const auto waitFor = [&](const std::string& row) {
            for (int i = 0; i < 100 && started() != row; ++i) QThread::msleep(100);
            return started() == row;
        };
        // "Delete Selected Entry" from the check-in grid's menu, opened below the rows.
        const auto askToDelete = [&] {
            return Xdo(FindWindow(main) + " | xargs -I{} xdotool mousemove --window {} 586 700 click 3") &&
                   Xdo("xdotool key Down Down Return") && Shown("Warning");
        };
        QProcess& program = Launch();
        ASSERT_TRUE(Click(main, 705, 126));           // New Session
        ASSERT_TRUE(Click("Net Selector", 639, 673));  // Select
        ASSERT_TRUE(Click(main, 1316, 191));           // the quick-search box
        ASSERT_TRUE(Xdo("xdotool type --delay 30 wqbb && xdotool key Return && xdotool type --delay 30 wqcc && "
                        "xdotool key Return"));
        ASSERT_TRUE(waitFor("Bob Bell,,WQBB222,WQCC333")) << started();
        ASSERT_TRUE(Click(main, 366, 129));  // the net control
        ASSERT_TRUE(Xdo("xdotool key End && xdotool type --delay 30 \" jr\""));
        if (c.questionOpen) {
            ASSERT_TRUE(askToDelete());
            ASSERT_TRUE(Click("Warning", 296, 212));  // OK
            ASSERT_TRUE(waitFor("Bob Bell,,WQBB222")) << started();
            ASSERT_TRUE(askToDelete());
        }

        ::kill(static_cast<pid_t>(program.processId()), c.signal);
        ASSERT_TRUE(Ends(program));
        EXPECT_EQ(program.exitCode(), 0);
        const std::string row = started();
        EXPECT_TRUE(row.starts_with("Bob Bell Jr,")) << row;
        EXPECT_TRUE(row.ends_with(c.questionOpen ? ",WQBB222" : ",WQBB222,WQCC333")) << row;
        EXPECT_FALSE(row.starts_with("Bob Bell Jr,,")) << "the session was not ended";
    }
}

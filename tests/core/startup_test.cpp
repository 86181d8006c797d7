#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <system_error>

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
#include "platform/lockfile.h"
#include "support/folders.h"
#include "support/modal.h"
#include "support/printserver.h"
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

// Whatever stops the log or the configuration at start is said once, naming its real cause; the
// main window still comes up.
TEST_F(Startup, AFailedStartIsReportedOnceByItsCause) {
    const std::string missing = folders.root.str() + "/missing";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string cause;
    } cases[] = {
        {"damaged net.db", [&] { WriteFile(folders.data() + "net.db", std::string(4096, 'x')); },
         "file is not a database: " + folders.data() + "net.db"},
        {"template net.db1 missing", [&] { fs::remove(folders.prog() + "net.db1"); },
         "from the template \"" + folders.prog() + "net.db1\": " + std::generic_category().message(ENOENT)},
        {"net.db without the table nets",
         [&] {
             fs::copy_file(folders.prog() + "net.db1", folders.data() + "net.db");
             ExecSql(folders.data() + "net.db", "PRAGMA user_version = 0; DROP TABLE nets;");
         },
         "The log database " + folders.data() + "net.db cannot be used: Table nets not found"},
        {"database folder with a missing parent",
         [&] {
             cfg.dbdir.set(missing + "/db/");
             EnsureFoldersAndSaveConfig();
             fs::remove_all(missing);
         },
         "its parent \"" + missing + "\" does not exist: \"" + missing + "/db/\"\n\nCorvane cannot make this folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(missing + "/db");
        WriteCompleteConfig(folders);
        c.make();
        sink.clear();
        Start();
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_NE(sink.errors[0].find(c.cause), std::string::npos) << sink.errors[0];
        EXPECT_TRUE(mainfrm->showing());
        EXPECT_FALSE(plat::ExitRequested());
        TearDown();
        fs::remove_all(folders.data());
        fs::copy_file(TemplateDir() / "net.db1", folders.prog() + "net.db1", fs::copy_options::overwrite_existing);
    }
}

TEST(DataFolderLock, ARunningProgramsLockRefusesASecondOneNamingTheLockFile) {
    ProgramFolders folders;
    auto first = LockDataFolder();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LockDataFolder(), nullptr);
    EXPECT_NE(DataFolderInUse().find("holds its lock file " + folders.data() + "corvane.lock."), std::string::npos)
        << DataFolderInUse();
    first.reset();
    EXPECT_NE(LockDataFolder(), nullptr);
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
        // A program started before the server takes clients fails at once, so wait until one connects.
        ASSERT_TRUE(Xdo("until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.1; done"))
            << "the virtual display takes no clients";
    }

    void TearDown() override {
        // What a program said of itself tells a failure on a loaded machine from one of the program.
        if (HasFailure())
            for (auto& p : programs)
                std::cerr << "program " << (p->state() == QProcess::NotRunning ? "ended" : "running") << ", exit "
                          << p->exitCode() << ", error output:\n"
                          << p->readAllStandardError().toStdString() << "\n";
        for (auto& p : programs)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        xvfb.terminate();
        xvfb.waitForFinished();
    }

    // otherUser: see OtherUserPossible; inChild runs in the new process before the program does.
    QProcess& Launch(const std::string& workingFolder = "", bool otherUser = false,
                     const std::function<void()>& inChild = {}) {
        auto& program = *programs.emplace_back(std::make_unique<QProcess>());
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(workingFolder));
        if (inChild) program.setChildProcessModifier(inChild);
        if (otherUser && geteuid() == 0)
            program.start("setpriv", {"--reuid=" + QString::number(OtherUid), "--regid=" + QString::number(OtherUid),
                                      "--clear-groups", "--", QString::fromStdString(OtherUsersProgram().string())});
        else
            program.start(CORVANE_BIN, {});
        EXPECT_TRUE(program.waitForStarted());
        return program;
    }

    // Root meets no permission fault, so such a test runs the program as an ordinary account and
    // hands it the test's folders; a test run by an ordinary account is one already.
    static constexpr uid_t OtherUid = 65534;
    static bool OtherUserPossible() { return geteuid() != 0 || !QStandardPaths::findExecutable("setpriv").isEmpty(); }
    // The build may lie in a folder that account cannot enter: it runs a copy of the program and its
    // templates among the test's folders.
    fs::path OtherUsersProgram() const { return folders.root.path() / "program" / "corvane"; }
    void HandOver() {
        if (geteuid() != 0) return;
        const fs::path prog = OtherUsersProgram().parent_path();
        fs::create_directories(prog);
        fs::copy_file(CORVANE_BIN, OtherUsersProgram(), fs::copy_options::overwrite_existing);
        for (const char* t : {"net.db1", "fcc.db1"})
            fs::copy_file(TemplateDir() / t, prog / t, fs::copy_options::overwrite_existing);
        ASSERT_EQ(::chown(folders.root.path().c_str(), OtherUid, OtherUid), 0);
        for (const auto& e : fs::recursive_directory_iterator(folders.root.path()))
            ASSERT_EQ(::lchown(e.path().c_str(), OtherUid, OtherUid), 0) << e.path();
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
    // Waits until the window with this title has the keyboard focus.
    bool HasKeyboard(const QString& title) {
        return Xdo(QString("until [ \"$(xdotool getwindowfocus -f getwindowname)\" = \"%1\" ]; do sleep 0.1; done").arg(title));
    }
    bool Visible(const QString& title) {
        return Xdo(QString("xdotool search --onlyvisible --name \"^%1$\" >/dev/null").arg(title));
    }

    // Presses OK on every error report until the window with this title shows; answers how many
    // there were, or -1 when the window did not show within a minute (a loaded machine is slow).
    int ShownAfterErrors(const QString& title) {
        int errors = 0;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            if (Visible(title)) return errors;
            if (Visible("Error") && PressOk("Error")) ++errors;
            QThread::msleep(300);
        }
        return -1;
    }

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
            for (int i = 0; i < 300 && started() != row; ++i) QThread::msleep(100);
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
        ASSERT_TRUE(waitFor("Bob Bell,,")) << started();
        // Keys typed before the main window has the keyboard again would reach no window.
        ASSERT_TRUE(Click(main, 1316, 191));  // the quick-search box
        ASSERT_TRUE(HasKeyboard(main));
        ASSERT_TRUE(Xdo("xdotool type --delay 30 wqbb && xdotool key Return"));
        ASSERT_TRUE(waitFor("Bob Bell,,WQBB222")) << started();
        ASSERT_TRUE(Xdo("xdotool type --delay 30 wqcc && xdotool key Return"));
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

// Return held on "Print Session" of the real program, on a real keyboard's repeat, prints once.
TEST_F(StartupProcess, ReturnHeldOnPrintSessionPrintsOnce) {
    if (const std::string why = PrintServer::Missing(); !why.empty()) GTEST_SKIP() << why;
    PrintServer server;
    server.AddQueue("Office_A4", "A4");
    env.insert("CUPS_SERVER", QString::fromLocal8Bit(std::getenv("CUPS_SERVER")));
    WriteCompleteConfig(folders);
    const std::string log = folders.data() + "net.db";
    fs::copy_file(TemplateDir() / "net.db1", log);
    ExecSql(log, R"sql(
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S1', '09/08/2026', '19:00', '20:0', 'Bob Bell', 'Tuesday Net', '2026-09-08 19:00:00.000', 'GMRS');
INSERT INTO checkin (callsign, name, location, date, member, session, seq, type) VALUES
  ('WQBB222', 'Bob Bell', 'Nampa', '09/08/2026', 1, 'S1', '2026-09-08 19:01:00.000', 'GMRS');
)sql");
    const QString main = "Corvane v2.0.3";
    const auto waitForJobs = [&](int jobs) {
        for (int i = 0; i < 100 && server.Jobs("Office_A4") < jobs; ++i) QThread::msleep(100);
        return server.Jobs("Office_A4");
    };
    Launch();
    // A click prints and leaves the focus on the button; the key is held there; a last click
    // prints after every key event the hold sent has been handled.
    ASSERT_TRUE(Click(main, 775, 852));
    ASSERT_EQ(waitForJobs(1), 1);
    ASSERT_TRUE(Xdo("xdotool keydown Return && sleep 1 && xdotool keyup Return"));
    ASSERT_TRUE(Click(main, 775, 852));
    EXPECT_EQ(waitForJobs(3), 3);
}

// What a crash or a power loss leaves of the lock blocks nobody, nor does a lock left in a folder
// that was made read-only since.
TEST_F(StartupProcess, ALockNoRunningProgramHoldsIsTakenOverWhateverItHolds) {
    const std::string lock = folders.data() + "corvane.lock";
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"empty", [&] { WriteFile(lock, ""); }},
        {"garbage", [&] { WriteFile(lock, "\x01\xfe no process id\n"); }},
        {"a folder", [&] { fs::create_directory(lock); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        WriteCompleteConfig(folders);
        make();
        QProcess& program = Launch();
        EXPECT_EQ(ShownAfterErrors("Corvane v2.0.3"), 0);
        EXPECT_EQ(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished();
        fs::remove_all(folders.data());
    }

    if (!OtherUserPossible()) GTEST_SKIP() << "the read-only folder needs an ordinary account: setpriv is missing";
    SCOPED_TRACE("left in a folder made read-only since");
    WriteCompleteConfig(folders);
    HandOver();
    QProcess& crashed = Launch("", true);
    ASSERT_EQ(ShownAfterErrors("Corvane v2.0.3"), 0);
    crashed.kill();
    crashed.waitForFinished();
    ASSERT_TRUE(fs::exists(lock));
    fs::permissions(folders.data(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    QProcess& program = Launch("", true);
    EXPECT_GE(ShownAfterErrors("Corvane v2.0.3"), 1);  // what cannot be stored there is said
    EXPECT_EQ(program.state(), QProcess::Running);
    fs::permissions(folders.data(), fs::perms::owner_all, fs::perm_options::add);
}

// A crash leaves a lock file that its account cannot write: the next program still holds it, so a
// second one is refused and says why.
TEST_F(StartupProcess, AReadOnlyLockLeftBehindIsStillHeldAgainstASecondProgram) {
    if (!OtherUserPossible()) GTEST_SKIP() << "a read-only file needs an ordinary account: setpriv is missing";
    WriteCompleteConfig(folders);
    const std::string lock = folders.data() + "corvane.lock";
    WriteFile(lock, "4242\n");
    HandOver();
    fs::permissions(lock, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    QProcess& first = Launch("", true);
    ASSERT_EQ(ShownAfterErrors("Corvane v2.0.3"), 0);

    QProcess& second = Launch("", true);
    EXPECT_TRUE(PressOk("corvane"));
    ASSERT_TRUE(Ends(second));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("Corvane is already running")) << "no refusal was said";
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A fresh account has no ~/.local/share yet.
TEST_F(StartupProcess, TheDefaultDataFolderIsMadeWithItsParents) {
    const fs::path home = folders.root.path() / "home";
    fs::create_directory(home);
    env.remove("LOCALAPPDATA");
    env.insert("HOME", QString::fromStdString(home.string()));
    QProcess& program = Launch();
    ASSERT_TRUE(Shown("Organization"));
    EXPECT_FALSE(Visible("Error"));
    EXPECT_TRUE(Click("Organization", 560, 538));  // the Save button
    EXPECT_EQ(ShownAfterErrors("Corvane v2.0.3"), 0);
    EXPECT_EQ(program.state(), QProcess::Running);
    for (const char* file : {"net.db", "fcc.db", "net.cfg"})
        EXPECT_TRUE(fs::exists(home / ".local/share/Corvane" / file)) << file;
}

// A disk that fills while the first start copies the templates leaves no part of a database: that
// start says why, and the next one, with room again, makes the log whole.
TEST_F(StartupProcess, AFirstStartOnAFullDiskLeavesNoPartOfTheLog) {
    WriteCompleteConfig(folders);
    QProcess& full = Launch("", false, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit room{20480, 20480};  // room for net.cfg, not for a template
        setrlimit(RLIMIT_FSIZE, &room);
    });
    EXPECT_EQ(ShownAfterErrors("Corvane v2.0.3"), 1);
    full.kill();
    full.waitForFinished();
    EXPECT_FALSE(fs::exists(folders.data() + "net.db"));
    for (const std::string& name : Listing(folders.data())) EXPECT_FALSE(name.ends_with(".tmp")) << name;

    QProcess& next = Launch();
    EXPECT_EQ(ShownAfterErrors("Corvane v2.0.3"), 0);
    EXPECT_EQ(next.state(), QProcess::Running);
    EXPECT_TRUE(ReadFile(folders.data() + "net.db") == ReadFile(TemplateDir() / "net.db1"));
}

// Root can write any file, so this runs as an ordinary account.
TEST_F(StartupProcess, ALogThatCannotBeWrittenIsSaidAtStartAndLeftAsItIs) {
    if (!OtherUserPossible()) GTEST_SKIP() << "needs an ordinary account: setpriv is missing";
    WriteCompleteConfig(folders);
    const std::string log = folders.data() + "net.db";
    fs::copy_file(TemplateDir() / "net.db1", log);
    fs::permissions(log, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    HandOver();
    const std::string before = ReadFile(log);
    QProcess& program = Launch("", true);
    EXPECT_EQ(ShownAfterErrors("Corvane v2.0.3"), 1);
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_TRUE(ReadFile(log) == before);
}

// A record another program wrote, in Windows-1252: the start says nothing, Config > Organization
// shows its texts, and the file stays as it was until Save stores them in UTF-8.
TEST_F(Startup, ARecordOfAnotherProgramIsShownWholeAndKeptUntilSaved) {
    WriteCompleteConfig(folders);
    std::string record = ReadFile(folders.data() + "net.cfg");
    const std::string name = "Caf\xE9 \xFF\xFE club", city = "M\xFCnchen";
    record.replace(0, 1 + name.size(), static_cast<char>(name.size()) + name);
    record.replace(512, 1 + city.size(), static_cast<char>(city.size()) + city);
    WriteFile(folders.data() + "net.cfg", record);
    Start();
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_FALSE(cfgfrm->showing());
    EXPECT_TRUE(ReadFile(folders.data() + "net.cfg") == record);

    mainfrm->cfgmnu->trigger();
    ASSERT_TRUE(cfgfrm->showing());
    EXPECT_EQ(cfgfrm->nametxt->text(), QString::fromUtf8("Caf\xC3\xA9 \xC3\xBF\xC3\xBE club"));
    EXPECT_EQ(cfgfrm->citytxt->text(), QString::fromUtf8("M\xC3\xBCnchen"));
    cfgfrm->savebtn->click();
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    const std::string saved = ReadFile(folders.data() + "net.cfg");
    const std::string savedName = "Caf\xC3\xA9 \xC3\xBF\xC3\xBE Club";
    EXPECT_EQ(saved.substr(0, 1 + savedName.size()), static_cast<char>(savedName.size()) + savedName);
}

namespace {
using StartupOnALog = RunningProgram;
}  // namespace

// A log a newer program wrote is refused at start, naming it and both versions; a check-in typed then
// stores nothing, and the file stays byte for byte as it was, closing included.
TEST_F(StartupOnALog, ALogFromANewerProgramIsRefusedAndLeftAsItIs) {
    const std::string log = folders.data() + "net.db";
    Seed(R"sql(
PRAGMA user_version = 2;
INSERT INTO members (callsign, Name, location, current, Type) VALUES ('WQBB222', 'Bob Bell', 'Nampa', '-1', 'GMRS');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S-NEW', '10/05/2026', '09:00', '', 'Bob Bell', 'Tuesday Net', '2026-10-05 09:00:00.000', 'GMRS');
)sql");
    const std::string before = ReadFile(log);
    Start();
    ASSERT_EQ(sink.errors.size(), 1u);
    for (const std::string& said : {log, std::string("schema version 2"), std::string("schema version 1")})
        EXPECT_NE(sink.errors[0].find(said), std::string::npos) << sink.errors[0];
    TypeAndEnter("wqbb222");
    TearDown();
    EXPECT_TRUE(ReadFile(log) == before);
}

// A folder with files in the lock's place cannot be taken over: the start says so once, naming the
// folder, the lock file and why, and goes on without the lock.
TEST(DataFolderLock, AFolderThatCannotBeLockedIsSaidOnce) {
    ProgramFolders folders;
    RecordingSink sink;
    const std::string lock = folders.data() + "corvane.lock";
    fs::create_directories(lock);
    WriteFile(lock + "/kept.txt", "the user's file");
    EXPECT_NE(LockDataFolder(), nullptr);
    ASSERT_EQ(sink.errors.size(), 1u);
    for (const std::string& said : {folders.data(), lock, std::generic_category().message(ENOTEMPTY)})
        EXPECT_NE(sink.errors[0].find(said), std::string::npos) << sink.errors[0];
    EXPECT_EQ(ReadFile(lock + "/kept.txt"), "the user's file");
}

// The real program on a data folder it cannot lock shows the one report before its main window, and
// runs.
TEST_F(StartupProcess, AFolderThatCannotBeLockedIsSaidAtStart) {
    WriteCompleteConfig(folders);
    fs::create_directories(folders.data() + "corvane.lock");
    WriteFile(folders.data() + "corvane.lock/kept.txt", "the user's file");
    QProcess& program = Launch();
    EXPECT_EQ(ShownAfterErrors("Corvane v2.0.3"), 1);
    EXPECT_EQ(program.state(), QProcess::Running);
}

// Under a window manager, the windows opened from the main window stay above it when the operator goes
// back to the main window, as owned windows do; each is opened from the keyboard.
TEST_F(StartupProcess, WindowsOpenedFromTheMainWindowStayAboveItWhenItIsActivated) {
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "openbox or xprop missing";
    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.start("openbox", {});
    ASSERT_TRUE(wm.waitForStarted());
    ASSERT_TRUE(Xdo("until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q \"window id\"; do sleep 0.1; done"));
    WriteCompleteConfig(folders);
    const QString main = "Corvane v2.0.3";
    Launch();
    ASSERT_TRUE(Shown(main));
    const auto activateMain = [&] { return Xdo(FindWindow(main) + " | xargs xdotool windowactivate --sync"); };
    // Waits until the window with this title lies above the main window in the window manager's stacking.
    const auto above = [&](const QString& title) {
        const auto id = [](const QString& t) { return "$(printf 0x%x $(" + FindWindow(t) + "))"; };
        return Xdo("m=" + id(main) + "; w=" + id(title) +
                   "; until xprop -root _NET_CLIENT_LIST_STACKING | tr -d , | tr \" \" \"\\n\" | grep -x -e $m -e $w | "
                   "tail -1 | grep -qx $w; do sleep 0.1; done");
    };
    const std::pair<const char*, const char*> windows[] = {{"Net Maintenance", "F10 Right Down Down Return"},
                                                           {"Net History", "F10 Down Return"}};
    for (const auto& [title, keys] : windows) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(activateMain());
        ASSERT_TRUE(Xdo(QString("xdotool key ") + keys));
        ASSERT_TRUE(Shown(title));
    }
    ASSERT_TRUE(activateMain());
    for (const auto& w : windows) EXPECT_TRUE(above(w.first)) << w.first << " lies below the main window";
    wm.terminate();
    wm.waitForFinished();
}

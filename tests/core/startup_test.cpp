#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <filesystem>

#include "core/about.h"
#include "core/addnet.h"
#include "core/addpeeps.h"
#include "core/busy.h"
#include "core/choice.h"
#include "core/config.h"
#include "core/editpeeps.h"
#include "core/ednet.h"
#include "core/edsession.h"
#include "core/exportdb.h"
#include "core/hist.h"
#include "core/import.h"
#include "core/maint.h"
#include "core/netsel.h"
#include "core/quickadd.h"
#include "core/script.h"
#include "fcc/dlpath.h"
#include "fcc/dlsequencial.h"
#include "fcc/fcc.h"
#include "fcc/fccdb.h"
#include "fcc/fccres.h"
#include "fcc/pickstate.h"
#include "core/data.h"
#include "core/globals.h"
#include "core/main.h"
#include "core/warning.h"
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

// The real program, as a process on a virtual X display: the gate's exit code reaches the system.
TEST(StartupProcess, GateExitCodeOfTheRealProgram) {
    if (QProcess::execute("sh", {"-c", "command -v Xvfb && command -v xdotool"}) != 0)
        GTEST_SKIP() << "Xvfb or xdotool missing";
    TempDir appdata;
    // The server picks a free display itself and writes its number once it is ready.
    QProcess xvfb;
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.waitForStarted());
    ASSERT_TRUE(xvfb.waitForReadyRead(10000));
    const QString display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LOCALAPPDATA", QString::fromStdString(appdata.str()));
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(env);
    program.start(CORVANE_BIN, {});
    ASSERT_TRUE(program.waitForStarted());

    // Clicks a point of the window with this exact title once it is shown.
    auto click = [&](const QString& title, int x, int y) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("sh", {"-c", QString("xdotool search --sync --onlyvisible --name '^%1$' | head -1 | "
                                        "xargs -I{} xdotool mousemove --window {} %2 %3 click 1")
                                    .arg(title)
                                    .arg(x)
                                    .arg(y)});
        return tool.waitForFinished(15000) && tool.exitCode() == 0;
    };
    EXPECT_TRUE(click("Organization", 760, 538));  // the Close button
    QThread::msleep(300);
    EXPECT_TRUE(click("Warning", 296, 212));  // the OK button
    const bool ended = program.waitForFinished(15000);
    if (!ended) program.kill();
    xvfb.terminate();
    xvfb.waitForFinished();
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 5);
    EXPECT_TRUE(fs::exists(appdata.path() / "Corvane" / "net.cfg"));
}

// The printed session check-ins and member list of the main window, as the test printer records them.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/globals.h"
#include "core/data.h"
#include "core/main.h"
#include "core/warning.h"
#include "platform/printer.h"
#include "platform/qtext.h"
#include "platform/styledbutton.h"
#include "support/modal.h"
#include "support/printserver.h"
#include "support/program.h"
#include "support/typing.h"

using namespace testsupport;

namespace {

const char* const LogRows = R"sql(
INSERT INTO members (callsign, Name, location, current, Type) VALUES
  ('WQBB222', 'Bob Bell', 'Nampa', 'T', 'GMRS'),
  ('K2CCC', 'Cy Cole', 'Eagle', 'F', 'HAM'),
  ('N3DDD', 'Di Dee', 'Kuna', '-1', 'HAM');
INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES
  ('S-OLD', '09/01/2026', '19:00', '20:0', 'Ann Able', 'Old Net', '2026-09-01 19:00:00.000', 'HAM'),
  ('S-NEW', '09/08/2026', '19:00', '', 'Bob Bell', 'Tuesday Net', '2026-09-08 19:00:00.000', 'GMRS');
INSERT INTO checkin (callsign, name, location, date, member, session, seq, type) VALUES
  ('WQBB222', 'Bob Bell', 'Nampa', '09/08/2026', 1, 'S-NEW', '2026-09-08 19:01:00.000', 'GMRS'),
  ('WQZZ999', 'Zed Zorn', 'Meridian', '09/08/2026', 0, 'S-NEW', '2026-09-08 19:02:00.000', 'GMRS'),
  ('WQYY888', 'Yan Yu', 'Star', '09/08/2026', NULL, 'S-NEW', '2026-09-08 19:03:00.000', 'GMRS');
)sql";

using PrintedRow = std::array<std::string, 4>;

// `print` shows the warning dialog with `notice`, which the operator confirms.
void ExpectNoticeFrom(const std::function<void()>& print, const char* notice) {
    WhenModal([](QWidget* w) {
        ASSERT_EQ(w, warnfrm);
        warnfrm->okbtn->click();
    });
    print();
    EXPECT_TRUE(ModalActionsDone());
    EXPECT_EQ(plat::fromQ(warnfrm->msglbl->text()), notice);
}

// At 600 dpi the margins are 0.375 inch (225 dots); the columns stand at the margin, 1.5, 3.5 and
// 6.5 inches.
constexpr int Top = 225;
constexpr int ColumnX[4] = {225, 900, 2100, 3900};

class Reports : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        Seed(LogRows);
        Start();
        cfg.orgname.set("Valley Radio Club");
        plat::Printer().StartRecording();
    }

    static std::vector<plat::PrintRecord> Texts() {
        std::vector<plat::PrintRecord> out;
        for (const auto& r : plat::Printer().Records())
            if (r.kind == plat::PrintRecord::Text && !r.text.empty()) out.push_back(r);
        return out;
    }

    // The title block, then rows of four columns from line 4 (an empty value draws nothing), then
    // "Page 1": texts, positions and font; one page.
    static void ExpectList(const std::string& org, const std::string& date, const std::vector<PrintedRow>& rows) {
        const auto t = Texts();
        std::size_t at = 0;
        auto next = [&]() -> const plat::PrintRecord& {
            static const plat::PrintRecord none;
            return at < t.size() ? t[at++] : none;
        };
        const plat::PrintRecord orgRec = org.empty() ? plat::PrintRecord{} : next();
        const plat::PrintRecord dateRec = next();
        EXPECT_EQ(dateRec.text, date);
        const int line = (dateRec.y - Top) / 2;  // the date stands on line 2
        EXPECT_GT(line, 0);
        if (!org.empty()) {
            EXPECT_EQ(orgRec.text, org);
            EXPECT_EQ(orgRec.y, Top + line);
        }
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < 4; ++c) {
                if (rows[r][c].empty()) continue;
                const auto& rec = next();
                EXPECT_EQ(rec.text, rows[r][c]) << r << "," << c;
                EXPECT_EQ(rec.x, ColumnX[c]);
                EXPECT_EQ(rec.y, Top + int(4 + r) * line);
                EXPECT_EQ(rec.font.Name, "Arial");
                EXPECT_EQ(rec.font.Size, 12);
            }
        EXPECT_EQ(next().text, "Page 1");
        EXPECT_EQ(at, t.size());
        int pages = 0;
        for (const auto& r : plat::Printer().Records()) pages = std::max(pages, r.page);
        EXPECT_EQ(pages, 1);
    }

    static void ExpectNotice(const char* notice, void (Tmainfrm::*print)()) {
        plat::Printer().StartRecording();
        ExpectNoticeFrom([&] { (mainfrm->*print)(); }, notice);
        EXPECT_TRUE(plat::Printer().Records().empty());
    }
};

}  // namespace

TEST_F(Reports, SessionPrintListsTheShownSessionsCheckinsUnderItsStoredDate) {
    for (int job = 0; job < 2; ++job) {  // the engine is reused: the second job lays out the same
        SCOPED_TRACE(job);
        plat::Printer().StartRecording();
        mainfrm->printbtn->click();
        ExpectList("Valley Radio Club", "09/08/2026",
                   {{"WQBB222", "Bob Bell", "Nampa", "TRUE"},
                    {"WQZZ999", "Zed Zorn", "Meridian", "FALSE"},
                    {"WQYY888", "Yan Yu", "Star", ""}});
    }
    EXPECT_EQ(dm->checkinscallsign->asString(), "WQYY888");  // the walk ends on the last row
    EXPECT_EQ(dm->sesssession->asString(), "S-NEW");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Reports, MemberListHasEveryMemberUnderTodaysDate) {
    plat::SetClock(plat::DateTime{2025, 3, 7, 9, 5, 0, 0});
    const std::vector<PrintedRow> members = {{"K2CCC", "Cy Cole", "Eagle", "F"},
                                      {"N3DDD", "Di Dee", "Kuna", "-1"},
                                      {"WQBB222", "Bob Bell", "Nampa", "T"}};
    mainfrm->printpeeps->trigger();
    ExpectList("Valley Radio Club", "3/7/2025", members);

    cfg.orgname.set("");  // line 1 stays blank
    plat::Printer().StartRecording();
    mainfrm->printpeepsClick();
    ExpectList("", "3/7/2025", members);
    EXPECT_EQ(dm->memberscallsign->asString(), "WQBB222");

    Seed("DELETE FROM members;");
    dm->members.refresh();
    plat::Printer().StartRecording();
    mainfrm->printpeepsClick();
    ExpectList("", "3/7/2025", {});
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Reports, NoticesInsteadOfAPrinterJob) {
    plat::Printer().SetTestStopped(true);
    for (auto print : {&Tmainfrm::printbtnClick, &Tmainfrm::printpeepsClick}) {
        SCOPED_TRACE(print == &Tmainfrm::printbtnClick ? "session" : "members");
        ExpectNotice("Your printer is not responding. Check it and try again.", print);
    }
    plat::Printer().SetTestStopped(false);

    Seed("DELETE FROM checkin WHERE session = 'S-OLD';");
    ASSERT_TRUE(dm->sess.locate({"session"}, {"S-OLD"}));
    ExpectNotice("No checkins to print!", &Tmainfrm::printbtnClick);
    EXPECT_TRUE(sink.errors.empty());
}

// A printer that fails to start the document is reported, and the next print works.
TEST_F(Reports, PrinterErrorIsReportedAndLeavesNoJobOpen) {
    plat::Printer().SetTestCannotStart(true);
    mainfrm->printbtn->click();
    EXPECT_EQ(sink.errors.size(), 1u);
    plat::Printer().SetTestCannotStart(false);
    plat::Printer().StartRecording();
    mainfrm->printbtn->click();
    EXPECT_EQ(Texts().size(), 2u + 3 * 4 - 1 + 1);  // the empty member flag draws nothing
    EXPECT_EQ(sink.errors.size(), 1u);
}

// A list longer than a page, on papers whose printable area reaches below the page number: no row
// is printed over the page number, and every row is printed once.
TEST_F(Reports, LongListsNeverPrintOverThePageNumber) {
    Seed(R"sql(
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 75)
        INSERT INTO checkin (callsign, name, location, date, member, session, seq, type)
        SELECT printf('WRBB%03d', i), 'Name ' || i, 'Boise', '09/08/2026', 1, 'S-NEW',
               printf('2026-09-08 20:%02d:%02d.000', i / 60, i % 60), 'GMRS' FROM n;)sql");
    dm->checkins.refresh();
    using Paper = plat::TPrinter::TestPaper;
    const struct {
        const char* name;
        Paper paper;
        double edge;
        bool landscape;
    } papers[] = {
        {"A4, small margins", Paper::A4, 0.125, false},
        {"Letter, whole sheet", Paper::Letter, 0, false},
        {"Letter, landscape", Paper::Letter, 0, true},
    };
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.name);
        plat::TPrinter& prn = plat::Printer();
        prn.SetTestPaper(paper.paper, paper.edge);
        prn.SetLandscape(paper.landscape);
        prn.StartRecording();
        mainfrm->printbtn->click();
        ASSERT_TRUE(sink.errors.empty());

        plat::TCanvas& canvas = prn.Canvas();
        canvas.Font = {"Arial", 12, 0};
        const int rowHeight = canvas.TextHeight("I");
        canvas.Font = {"arial", 12, plat::fsBold};
        const int pageNoHeight = canvas.TextHeight("I");
        std::map<int, int> pageNoTop;
        for (const auto& r : Texts())
            if (r.text.starts_with("Page ")) pageNoTop[r.page] = r.y;
        ASSERT_GE(pageNoTop.size(), 2u);
        std::map<std::string, int> printed;
        for (const auto& r : Texts()) {
            if (r.text.starts_with("Page ")) continue;
            ++printed[r.text];
            const int top = pageNoTop.at(r.page);
            EXPECT_TRUE(r.y + rowHeight <= top || r.y >= top + pageNoHeight)
                << r.text << " at " << r.y << " on page " << r.page << "; page number at " << top;
        }
        for (int i = 1; i <= 75; ++i) {
            char call[8];
            std::snprintf(call, sizeof call, "WRBB%03d", i);
            EXPECT_EQ(printed[call], 1) << call;
        }
        // Each page but the last is filled down to within a few lines of its number.
        for (auto [page, top] : pageNoTop) {
            if (page == pageNoTop.rbegin()->first) continue;
            int lowest = 0;
            for (const auto& r : Texts())
                if (r.page == page && !r.text.starts_with("Page ")) lowest = std::max(lowest, r.y);
            EXPECT_GT(lowest + 3 * rowHeight, top) << "page " << page;
        }
    }
}

namespace {

// The program on two queues of a print server of the test's own, an A4 one listed first and a
// Letter one second, chosen the way an operator at the keyboard does: typed into the printer box.
class ReportsOnQueues : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        if (const std::string why = PrintServer::Missing(); !why.empty()) GTEST_SKIP() << why;
        Seed(LogRows);
        server.emplace();
        server->AddQueue("Office_A4", "A4");
        server->AddQueue("Shack_Letter", "Letter");
        StartOnSystemPrinters();
        ASSERT_EQ(server->Queues(), (std::vector<std::string>{"Office_A4", "Shack_Letter"}));
    }

    static void TypePrinter(const std::string& name) {
        QLineEdit* box = mainfrm->prnbox->lineEdit();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, plat::toQ(name));
        ASSERT_EQ(plat::fromQ(mainfrm->prnbox->currentText()), name);
    }

    // The printer entry picked with the arrow keys in the box's list, as the operator picks it.
    static void PickPrinter(const std::string& name) {
        QComboBox* box = mainfrm->prnbox;
        box->lineEdit()->setFocus();
        for (int i = 0; i < box->count(); ++i) QTest::keyClick(box->lineEdit(), Qt::Key_Up);
        for (int i = 0; i < box->count() && plat::fromQ(box->currentText()) != name; ++i)
            QTest::keyClick(box->lineEdit(), Qt::Key_Down);
        ASSERT_EQ(plat::fromQ(box->currentText()), name);
    }

    // Main > Printer Setup; `queue` picked in the dialog's list, which is then answered by `key`.
    static void SetUpPrinter(const std::string& queue, Qt::Key key) {
        WhenModal([=](QWidget* dialog) {
            PickInPrinterSetup(dialog, queue);
            QTest::keyClick(dialog->focusWidget(), key);
        });
        mainfrm->prnmnu->trigger();
        EXPECT_TRUE(ModalActionsDone());
    }

    static std::string Shown() { return plat::fromQ(mainfrm->prnbox->currentText()); }

    // Page sizes in points of every page of every document the queue received.
    std::vector<std::pair<int, int>> PagesPrinted(const std::string& queue) {
        std::vector<std::pair<int, int>> pages;
        for (const std::string& doc : server->Documents(queue))
            for (const auto& page : PrintServer::PageSizes(doc)) pages.push_back(page);
        return pages;
    }

    std::optional<PrintServer> server;
};

}  // namespace

TEST_F(ReportsOnQueues, PrintSessionGoesOutOnTheTypedQueuesPaper) {
    for (const char* queue : {"Office_A4", "Shack_Letter", "Office_A4"}) {
        TypePrinter(queue);
        QTest::mouseClick(mainfrm->printbtn, Qt::LeftButton);
    }
    const std::pair<int, int> a4{595, 842}, letter{612, 792};
    EXPECT_EQ(PagesPrinted("Office_A4"), (std::vector<std::pair<int, int>>{a4, a4}));
    EXPECT_EQ(PagesPrinted("Shack_Letter"), (std::vector<std::pair<int, int>>{letter}));
    EXPECT_TRUE(sink.errors.empty());
}

// A job the print system will not take gets the printer notice, whether the queue refuses jobs
// or refuses this user, and the lists stay on the rows they were on.
TEST_F(ReportsOnQueues, RefusedJobsGetThePrinterNotice) {
    const char* const NotResponding = "Your printer is not responding. Check it and try again.";
    TypePrinter("Shack_Letter");
    const struct {
        const char* name;
        std::vector<std::string> refuse, undo;
    } refusals[] = {
        {"rejecting jobs", {"cupsreject", "Shack_Letter"}, {"cupsaccept", "Shack_Letter"}},
        {"refusing this user", {"lpadmin", "-p", "Shack_Letter", "-u", "deny:" + PrintServer::User()},
         {"lpadmin", "-p", "Shack_Letter", "-u", "allow:all"}},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        server->Admin(refusal.refuse);
        dm->checkins.moveTo(1);
        dm->members.moveTo(1);
        warnfrm->msglbl->clear();
        ExpectNoticeFrom([] { QTest::mouseClick(mainfrm->printbtn, Qt::LeftButton); }, NotResponding);
        warnfrm->msglbl->clear();
        ExpectNoticeFrom([] { mainfrm->printpeeps->trigger(); }, NotResponding);
        EXPECT_EQ(dm->checkins.recNo(), 2);
        EXPECT_EQ(dm->members.recNo(), 2);
        server->Admin(refusal.undo);
    }
    EXPECT_EQ(server->Jobs("Shack_Letter"), 0);
    EXPECT_TRUE(sink.errors.empty());

    QTest::mouseClick(mainfrm->printbtn, Qt::LeftButton);
    EXPECT_EQ(PagesPrinted("Shack_Letter"), (std::vector<std::pair<int, int>>{{612, 792}}));
}

// Only OK in Printer Setup changes the printer, and the box then shows the one chosen there.
TEST_F(ReportsOnQueues, PrinterSetupChangesThePrinterOnlyOnOkAndTheBoxShowsIt) {
    const std::pair<int, int> a4{595, 842}, letter{612, 792};
    TypePrinter("Office_A4");
    const std::string config = ReadFile(folders.data() + "net.cfg");

    SetUpPrinter("Shack_Letter", Qt::Key_Escape);
    EXPECT_EQ(Shown(), "Office_A4");
    QTest::mouseClick(mainfrm->printbtn, Qt::LeftButton);
    EXPECT_EQ(server->Jobs("Shack_Letter"), 0);

    SetUpPrinter("Shack_Letter", Qt::Key_Return);
    EXPECT_EQ(Shown(), "Shack_Letter");
    EXPECT_EQ(ReadFile(folders.data() + "net.cfg"), config);
    QTest::mouseClick(mainfrm->printbtn, Qt::LeftButton);

    PickPrinter("Office_A4");
    QTest::mouseClick(mainfrm->printbtn, Qt::LeftButton);
    EXPECT_EQ(PagesPrinted("Office_A4"), (std::vector<std::pair<int, int>>{a4, a4}));
    EXPECT_EQ(PagesPrinted("Shack_Letter"), (std::vector<std::pair<int, int>>{letter}));
    EXPECT_TRUE(sink.errors.empty());
}

// A name in the box that is no installed queue prints nowhere, not on the queue chosen before: each
// report says so as an error, and the next installed queue chosen prints again.
TEST_F(ReportsOnQueues, ANameThatIsNoInstalledQueuePrintsNothing) {
    TypePrinter("Office_A4");
    const struct {
        const char* name;
        std::function<void()> choose;
        std::string printer;
    } cases[] = {
        {"a made-up name typed", [] { TypePrinter("Shack_Laser"); }, "Shack_Laser"},
        {"a queue deleted since the start, picked from the list",
         [this] {
             server->Admin({"lpadmin", "-x", "Shack_Letter"});
             PickPrinter("Shack_Letter");
         },
         "Shack_Letter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        EXPECT_TRUE(sink.errors.empty());  // typing a name reports nothing on the way
        QTest::mouseClick(mainfrm->printbtn, Qt::LeftButton);
        mainfrm->printpeeps->trigger();
        ASSERT_EQ(sink.errors.size(), 2u);
        for (const std::string& error : sink.errors)
            EXPECT_NE(error.find("\"" + c.printer + "\""), std::string::npos) << error;
        sink.clear();
        EXPECT_EQ(server->Jobs("Office_A4"), 0);
    }
    PickPrinter("Office_A4");
    QTest::mouseClick(mainfrm->printbtn, Qt::LeftButton);
    EXPECT_EQ(PagesPrinted("Office_A4"), (std::vector<std::pair<int, int>>{{595, 842}}));
    EXPECT_TRUE(sink.errors.empty());
}

// Return, keypad Enter or Space held on "Print Session" prints once, whether or not the window
// system marks the repeats.
TEST_F(ReportsOnQueues, AKeyHeldOnPrintSessionPrintsOnce) {
    TypePrinter("Office_A4");
    int jobs = 0;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        for (const Repeats style : {Repeats::Marked, Repeats::Unmarked}) {
            mainfrm->printbtn->setFocus();
            HoldKey(key, 15, style);
            EXPECT_EQ(server->Jobs("Office_A4"), ++jobs);
        }
    EXPECT_TRUE(sink.errors.empty());
}

/*
 * Tests the printer object returned by plat::Printer() with each of its printer sources: named
 * test printers, a single PDF file, and the platform's own printers, which QueuePrinterTest fills
 * with queues from a print server it starts itself. A document follows a fixed order. BeginDoc
 * comes first, then canvas drawing and NewPage, then EndDoc. Calls out of that order must raise
 * plat::Error, which ExpectError checks by a fragment of the message. Setup dialogs are driven by
 * a polling timer or by WhenModal callbacks that act on each modal dialog as it opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>
#include <memory>

#include "platform/errors.h"
#include "platform/printer.h"
#include "support/env.h"
#include "support/modal.h"
#include "support/printserver.h"

using plat::PrintRecord;
using testsupport::PrintServer;
using testsupport::TempDir;

namespace {

class PrinterTest : public ::testing::Test {
protected:
    // prn is bound to the object plat::Printer() returns, so a source chosen by one test would
    // otherwise still be in place in the next; resetting to the system printers after each test
    // avoids that.
    void TearDown() override { prn.UseSystemPrinters(); }

    // Runs f, which must raise a plat::Error whose message contains `part`.
    template <class F>
    static void ExpectError(F&& f, const std::string& part) {
        try {
            f();
            // This runs only when f returns normally. An exception of any other type than
            // plat::Error is not caught here and fails the test through gtest.
            ADD_FAILURE() << "no error raised; expected one containing " << part;
        } catch (const plat::Error& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }

    plat::TPrinter& prn = plat::Printer();
    TempDir dir;
};

// Output of a command, or nullopt when it cannot run.
std::optional<std::string> CommandOutput(const std::string& cmd) {
    // Standard error goes to /dev/null and pclose closes the pipe on every return. popen starts a
    // shell, so a command that is not installed usually gives empty output rather than nullopt,
    // which is why the caller also checks for emptiness.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((cmd + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
    return out;
}

}  // namespace

TEST_F(PrinterTest, SelectsByIndexAndNameAndRefusesUnknownOnes) {
    prn.UseTestPrinters({"Laser", "Inkjet", "Label"}, "");
    EXPECT_EQ(prn.Printers(), (std::vector<std::string>{"Laser", "Inkjet", "Label"}));
    EXPECT_EQ(prn.PrinterIndex(), 0);

    prn.SelectByName("Label");
    EXPECT_EQ(prn.PrinterIndex(), 2);
    prn.SetPrinterIndex(1);
    EXPECT_EQ(prn.PrinterIndex(), 1);

    // A name typed letter by letter is not a printer until it is whole; names match exactly.
    for (const std::string bad : {"Lab", "label", "", "Laser "})
        ExpectError([&] { prn.SelectByName(bad); }, "\"" + bad + "\"");
    // Three printers give valid indexes 0 to 2, so 3 is one past the end and -1 is below it.
    // Neither failed call may move the selection away from 1.
    for (int bad : {3, -1}) ExpectError([&] { prn.SetPrinterIndex(bad); }, "out of range");
    EXPECT_EQ(prn.PrinterIndex(), 1);
}

TEST_F(PrinterTest, WithoutPrinterSelectionAndQueriesRaise) {
    // There are no printers, but a file path is given, so the test can check that no document file
    // appears when nothing could start.
    prn.UseTestPrinters({}, (dir.path() / "none.pdf").string());
    EXPECT_TRUE(prn.Printers().empty());
    EXPECT_EQ(prn.PrinterIndex(), -1);
    ExpectError([&] { prn.SetPrinterIndex(0); }, "out of range");
    ExpectError([&] { prn.CanPrint(); }, "No printer");
    ExpectError([&] { prn.BeginDoc(); }, "No printer");
    ExpectError([&] { prn.PageWidth(); }, "No printer");
    ExpectError([&] { prn.Canvas().TextHeight("I"); }, "No printer");
    EXPECT_FALSE(prn.Printing());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.pdf"));
}

TEST_F(PrinterTest, SystemPrintersFollowThePlatform) {
    prn.UseSystemPrinters();
    std::vector<std::string> names;
    // The expected names come from Qt's own list in the same order. The empty-state errors are
    // checked only on a machine that has no printers.
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
    EXPECT_EQ(prn.Printers(), names);
    if (names.empty()) {
        EXPECT_EQ(prn.PrinterIndex(), -1);
        ExpectError([&] { prn.CanPrint(); }, "No printer");
        ExpectError([&] { prn.SetPrinterIndex(0); }, "out of range");
    }
}

TEST_F(PrinterTest, CanPrintFollowsThePrinterState) {
    prn.UsePdfFile((dir.path() / "out.pdf").string());
    EXPECT_TRUE(prn.CanPrint());
    // The simulated stop makes CanPrint answer false rather than raise.
    prn.SetTestStopped(true);
    EXPECT_FALSE(prn.CanPrint());
}

TEST_F(PrinterTest, PdfTargetHasLetterPagesAt600Dpi) {
    prn.UsePdfFile((dir.path() / "out.pdf").string());
    EXPECT_EQ(prn.XDPI(), 600);
    EXPECT_EQ(prn.YDPI(), 600);
    // Letter paper is 8.5 by 11 inches, so at 600 dpi it is 8.5 × 600 = 5100 by 11 × 600 = 6600
    // dots; landscape swaps the two.
    EXPECT_EQ(prn.PageWidth(), 5100);
    EXPECT_EQ(prn.PageHeight(), 6600);
    prn.SetLandscape(true);
    EXPECT_TRUE(prn.Landscape());
    EXPECT_EQ(prn.PageWidth(), 6600);
    EXPECT_EQ(prn.PageHeight(), 5100);
}

TEST_F(PrinterTest, WritesATwoPagePdfAndRecordsEveryCallInDots) {
    // The space in the name exercises path handling, which is why the pdfinfo command below wraps
    // the path in single quotes.
    const auto pdf = dir.path() / "two pages.pdf";
    prn.UsePdfFile(pdf.string());
    // Recording starts before BeginDoc so that BeginDoc itself becomes the first record.
    prn.StartRecording();
    plat::TCanvas& c = prn.Canvas();

    prn.BeginDoc();
    EXPECT_TRUE(prn.Printing());
    c.Font = {"Arial", 12, 0};
    c.TextOut(225, 225, "Net Control Log");
    c.Pen.Width = 3;
    c.Brush.Color = 0x808080;
    c.Rectangle(225, 400, 2000, 700);
    prn.NewPage();
    // The lower-case family name and combined style check that a record keeps the font exactly as
    // set.
    c.Font = {"arial", 12, plat::fsBold | plat::fsItalic};
    c.TextOut(4000, 6000, "Page 2 — ÄÖ");
    prn.EndDoc();
    EXPECT_FALSE(prn.Printing());

    const std::string bytes = testsupport::ReadFile(pdf);
    EXPECT_EQ(bytes.substr(0, 4), "%PDF");
    // pdfinfo (poppler-utils) is optional here; without it the page count goes unchecked.
    if (auto info = CommandOutput("pdfinfo '" + pdf.string() + "'"); info && !info->empty()) {
        // pdfinfo prints a line such as "Pages: 2". stoi skips the spaces after the six-character
        // label.
        const size_t at = info->find("Pages:");
        ASSERT_NE(at, std::string::npos) << *info;
        EXPECT_EQ(std::stoi(info->substr(at + 6)), 2) << *info;
    }

    const auto& r = prn.Records();
    // There is one record per call: BeginDoc, Text, Rectangle, NewPage, Text, EndDoc. The page
    // number becomes 2 at NewPage, so NewPage and EndDoc both carry page 2.
    ASSERT_EQ(r.size(), 6u);
    const std::vector<std::pair<PrintRecord::Kind, int>> steps = {
        {PrintRecord::BeginDoc, 1}, {PrintRecord::Text, 1}, {PrintRecord::Rectangle, 1},
        {PrintRecord::NewPage, 2},  {PrintRecord::Text, 2}, {PrintRecord::EndDoc, 2}};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(r[i].kind, steps[i].first) << i;
        EXPECT_EQ(r[i].page, steps[i].second) << i;
    }
    EXPECT_EQ(std::tie(r[1].x, r[1].y, r[1].text), std::make_tuple(225, 225, std::string("Net Control Log")));
    EXPECT_EQ(r[1].font.Name, "Arial");
    EXPECT_EQ(r[1].font.Size, 12);
    EXPECT_EQ(r[1].font.Style, 0u);
    EXPECT_EQ(std::tie(r[2].left, r[2].top, r[2].right, r[2].bottom), std::make_tuple(225, 400, 2000, 700));
    EXPECT_EQ(r[2].penWidth, 3);
    EXPECT_EQ(r[2].brushColor, 0x808080u);
    EXPECT_EQ(std::tie(r[4].x, r[4].y, r[4].text), std::make_tuple(4000, 6000, std::string("Page 2 — ÄÖ")));
    EXPECT_EQ(r[4].font.Name, "arial");
    EXPECT_EQ(r[4].font.Style, plat::fsBold | plat::fsItalic);
}

TEST_F(PrinterTest, MeasuresTextInDotsOfTheCurrentFontInAndOutsideADocument) {
    prn.UsePdfFile((dir.path() / "out.pdf").string());
    plat::TCanvas& c = prn.Canvas();
    c.Font = {"Arial", 12, 0};
    // These sizes are measured before any document is open; they must match the ones measured
    // inside a document further down.
    const int h = c.TextHeight("I"), w = c.TextWidth("Net Control");
    // 12 points are 100 dots at 600 dpi; a line is a little taller than the size.
    EXPECT_GE(h, 100);
    EXPECT_LT(h, 150);
    // A descender and an accented capital leave the height unchanged, so the height depends on the
    // font, not on the glyphs.
    EXPECT_EQ(c.TextHeight("gÅ"), h);
    EXPECT_EQ(c.TextWidth(""), 0);
    EXPECT_NEAR(c.TextWidth("WW"), 2 * c.TextWidth("W"), 1);  // glyph advances round to whole dots

    c.Font.Size = 24;
    // Doubling the size should double the height, with 3 dots of slack for rounding.
    EXPECT_NEAR(c.TextHeight("I"), 2 * h, 3);
    c.Font = {"Arial", 12, plat::fsBold};
    EXPECT_GT(c.TextWidth("Net Control"), w);

    c.Font = {"Arial", 12, 0};
    prn.BeginDoc();
    EXPECT_EQ(c.TextHeight("I"), h);
    EXPECT_EQ(c.TextWidth("Net Control"), w);
    prn.EndDoc();
}

TEST_F(PrinterTest, DocumentStepsOutOfOrderRaise) {
    // With test printers, the first name, Laser, is selected at index 0.
    prn.UseTestPrinters({"Laser", "Inkjet"}, (dir.path() / "out.pdf").string());
    plat::TCanvas& c = prn.Canvas();
    ExpectError([&] { c.TextOut(0, 0, "x"); }, "no document open");
    ExpectError([&] { c.Rectangle(0, 0, 10, 10); }, "no document open");
    ExpectError([&] { prn.NewPage(); }, "no document open");
    ExpectError([&] { prn.EndDoc(); }, "no document open");

    prn.BeginDoc();
    ExpectError([&] { prn.BeginDoc(); }, "already printing");
    ExpectError([&] { prn.SelectByName("Inkjet"); }, "while a document is printing");
    ExpectError([&] { prn.SetupDialog(); }, "while a document is printing");
    // The refused selection leaves the printer that BeginDoc started with.
    EXPECT_EQ(prn.PrinterIndex(), 0);
    // The open document survives the refused calls and still accepts drawing.
    c.TextOut(0, 0, "still printing");
    prn.EndDoc();
    EXPECT_EQ(testsupport::ReadFile(dir.path() / "out.pdf").substr(0, 4), "%PDF");
}

TEST_F(PrinterTest, DocumentThatCannotStartRaisesAndLeavesThePrinterIdle) {
    // The parent folder does not exist, so the file cannot be created. The error names the target
    // "PDF".
    prn.UsePdfFile((dir.path() / "missing" / "out.pdf").string());
    ExpectError([&] { prn.BeginDoc(); }, "\"PDF\" could not start a document");
    EXPECT_FALSE(prn.Printing());
    ExpectError([&] { prn.Canvas().TextOut(0, 0, "x"); }, "no document open");

    // Once the folder exists, the same target prints, so the failed start left nothing behind that
    // blocks the next document.
    std::filesystem::create_directory(dir.path() / "missing");
    prn.BeginDoc();
    prn.EndDoc();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "missing" / "out.pdf"));
}

// A test printer prints into its file or not at all, never to a printer of the machine.
TEST_F(PrinterTest, TestPrinterThatCannotStartReachesNoOtherPrinter) {
    const auto pdf = dir.path() / "out.pdf";
    prn.UsePdfFile(pdf.string());
    // This forces the start to fail even though the path is usable; the file must not be created.
    prn.SetTestCannotStart(true);
    ExpectError([&] { prn.BeginDoc(); }, "\"PDF\" could not start a document");
    EXPECT_FALSE(prn.Printing());
    EXPECT_FALSE(std::filesystem::exists(pdf));
    prn.SetTestCannotStart(false);
    prn.BeginDoc();
    prn.EndDoc();
    EXPECT_TRUE(std::filesystem::exists(pdf));

    // Without a file it keeps the test page and refuses the document.
    prn.UseTestPrinters({"Alpha"}, "");
    // Without a file, the test printer still reports the Letter page at 600 dpi, but it refuses to
    // start a document.
    EXPECT_EQ(std::make_tuple(prn.PageWidth(), prn.PageHeight(), prn.XDPI()), std::make_tuple(5100, 6600, 600));
    ExpectError([&] { prn.BeginDoc(); }, "\"Alpha\" could not start a document");
    EXPECT_FALSE(prn.Printing());
}

TEST_F(PrinterTest, SetupDialogAnswersWhetherItWasAccepted) {
    prn.UsePdfFile((dir.path() / "out.pdf").string());
    for (const bool accept : {false, true}) {
        bool seen = false;
        int tries = 0;
        // Acts on the dialog once it is open; gives up rather than hang.
        QTimer timer;
        // The timer polls every 20 ms. After 250 empty polls, about 5 seconds, it stops, so seen
        // stays false and the test fails instead of hanging. It is started before SetupDialog
        // because that call returns only once the dialog is closed.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen = true;
                timer.stop();
                accept ? dlg->accept() : dlg->reject();
            } else if (++tries > 250) {
                timer.stop();
            }
        });
        timer.start(20);
        EXPECT_EQ(prn.SetupDialog(), accept);
        EXPECT_TRUE(seen);
    }
    // Neither answer, reject or accept, changed the PDF target's selection or its ability to
    // print.
    EXPECT_EQ(prn.PrinterIndex(), 0);
    EXPECT_TRUE(prn.CanPrint());
}

namespace {

using Page = std::pair<int, int>;  // width and height in points
// Sizes are in points: Letter is 8.5 × 72 = 612 by 11 × 72 = 792. The landscape forms swap width
// and height.
const Page A4{595, 842}, Letter{612, 792}, LetterLandscape{792, 612}, A4Landscape{842, 595};

// The platform's printers are the queues of a print server of the test's own: an A4 queue listed
// first, a Letter queue second and a Letter queue that prints landscape unless told otherwise.
class QueuePrinterTest : public PrinterTest {
protected:
    void SetUp() override {
        // Missing returns the reason the server cannot run; an empty reason means it can. The
        // optional lets a skipped test never construct a server.
        if (const std::string why = PrintServer::Missing(); !why.empty()) GTEST_SKIP() << why;
        server.emplace();
        server->AddQueue("Office_A4", "A4");
        server->AddQueue("Shack_Letter", "Letter");
        server->AddQueue("Wide_Letter", "Letter", true);
        // The system printers are used only after the queues exist. The assertion stops the test
        // if the order differs, since other tests rely on Office_A4 being index 0.
        prn.UseSystemPrinters();
        ASSERT_EQ(server->Queues(), (std::vector<std::string>{"Office_A4", "Shack_Letter", "Wide_Letter"}));
    }

    void PrintPage() {
        prn.BeginDoc();
        prn.Canvas().TextOut(300, 300, "Net Control");
        prn.EndDoc();
    }

    // The sizes of the pages each document of the queue had.
    std::vector<std::vector<Page>> Printed(const std::string& queue) {
        std::vector<std::vector<Page>> docs;
        // There is one element per document printed on the queue, and each holds the sizes of that
        // document's pages.
        for (const std::string& doc : server->Documents(queue)) docs.push_back(PrintServer::PageSizes(doc));
        return docs;
    }

    std::optional<PrintServer> server;
};

}  // namespace

// Each queue prints on its own default paper and orientation, whichever queue was chosen before.
TEST_F(QueuePrinterTest, ChosenQueuePrintsOnItsOwnPaper) {
    // Office_A4 and Shack_Letter each come up twice, after a different queue each time, so paper
    // or orientation carried over from the previous queue would show up in the page sizes.
    for (const char* queue : {"Office_A4", "Shack_Letter", "Wide_Letter", "Office_A4", "Shack_Letter"}) {
        prn.SelectByName(queue);
        EXPECT_EQ(prn.Landscape(), std::string(queue) == "Wide_Letter") << queue;
        PrintPage();
    }
    EXPECT_EQ(Printed("Office_A4"), (std::vector<std::vector<Page>>{{A4}, {A4}}));
    EXPECT_EQ(Printed("Shack_Letter"), (std::vector<std::vector<Page>>{{Letter}, {Letter}}));
    EXPECT_EQ(Printed("Wide_Letter"), (std::vector<std::vector<Page>>{{LetterLandscape}}));
}

// Paper and orientation set in Printer Setup stay with the queue they were set for.
TEST_F(QueuePrinterTest, PaperSetUpForAQueueStaysWithIt) {
    prn.SelectByName("Shack_Letter");
    // Properties, A4 and Landscape, OK; then OK.
    testsupport::WhenModal([](QWidget* dialog) {
        auto* properties = dialog->findChild<QPushButton*>("properties");
        ASSERT_NE(properties, nullptr);
        properties->click();
        static_cast<QDialog*>(dialog)->accept();
    });
    testsupport::WhenModal([](QWidget* properties) {
        auto* paper = properties->findChild<QComboBox*>("pageSizeCombo");
        auto* landscape = properties->findChild<QRadioButton*>("landscape");
        ASSERT_TRUE(paper && landscape);
        paper->setCurrentIndex(paper->findText("A4"));
        landscape->click();
        static_cast<QDialog*>(properties)->accept();
    });
    EXPECT_TRUE(prn.SetupDialog());
    // This confirms that both queued callbacks actually ran.
    EXPECT_TRUE(testsupport::ModalActionsDone());
    EXPECT_EQ(prn.Printers().at(std::size_t(prn.PrinterIndex())), "Shack_Letter");

    for (const char* queue : {"Office_A4", "Shack_Letter", "Wide_Letter"}) {
        prn.SelectByName(queue);
        PrintPage();
    }
    EXPECT_EQ(Printed("Office_A4"), (std::vector<std::vector<Page>>{{A4}}));
    // Only Shack_Letter got A4 landscape (842 by 595); the other queues keep their own paper.
    EXPECT_EQ(Printed("Shack_Letter"), (std::vector<std::vector<Page>>{{A4Landscape}}));
    EXPECT_EQ(Printed("Wide_Letter"), (std::vector<std::vector<Page>>{{LetterLandscape}}));
}

// Whatever is picked in Printer Setup, Cancel leaves the printer, its paper and its orientation as
// they were.
TEST_F(QueuePrinterTest, CancelledSetupChangesNothing) {
    prn.SelectByName("Office_A4");
    const struct {
        const char* name;
        std::function<void(QWidget*)> pick;
    } cases[] = {
        {"another queue", [](QWidget* dialog) { testsupport::PickInPrinterSetup(dialog, "Shack_Letter"); }},
        {"a landscape queue", [](QWidget* dialog) { testsupport::PickInPrinterSetup(dialog, "Wide_Letter"); }},
        {"a file", [](QWidget* dialog) { testsupport::PickInPrinterSetup(dialog, "Print to File (PDF)"); }},
        {"landscape in its properties",
         [](QWidget* dialog) {
             // The handler is queued before the click because the click opens the modal properties
             // dialog.
             testsupport::WhenModal([](QWidget* properties) {
                 auto* landscape = properties->findChild<QRadioButton*>("landscape");
                 ASSERT_NE(landscape, nullptr);
                 landscape->click();
                 static_cast<QDialog*>(properties)->accept();
             });
             dialog->findChild<QPushButton*>("properties")->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WhenModal([&c](QWidget* dialog) {
            c.pick(dialog);
            // Escape sent to the focused widget cancels Printer Setup after the pick.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
        });
        EXPECT_FALSE(prn.SetupDialog());
        EXPECT_TRUE(testsupport::ModalActionsDone());
        EXPECT_EQ(prn.PrinterIndex(), 0);
        EXPECT_FALSE(prn.Landscape());
        PrintPage();
    }
    // All four cases printed on Office_A4 in portrait A4, and no job reached the other queues.
    EXPECT_EQ(Printed("Office_A4"), (std::vector<std::vector<Page>>{{A4}, {A4}, {A4}, {A4}}));
    EXPECT_EQ(server->Jobs("Shack_Letter") + server->Jobs("Wide_Letter"), 0);
}

// A queue that takes no jobs cannot print; a job the print system refuses raises, and the queue
// prints again once it takes jobs.
TEST_F(QueuePrinterTest, QueueThatTakesNoJobsCannotPrintAndARefusedJobRaises) {
    prn.SelectByName("Shack_Letter");
    const struct {
        const char* name;
        std::vector<std::string> refuse, undo;
        // refuse and undo are print-server admin commands with their arguments. beforeDocument
        // decides whether the refusal comes before CanPrint is asked or only after the page is
        // drawn.
        bool canPrint;  // what the can-print test says meanwhile
        bool beforeDocument;
    } cases[] = {
        {"rejecting jobs", {"cupsreject", "Shack_Letter"}, {"cupsaccept", "Shack_Letter"}, false, true},
        {"stopped", {"cupsdisable", "Shack_Letter"}, {"cupsenable", "Shack_Letter"}, false, true},
        {"rejecting jobs once the pages are drawn", {"cupsreject", "Shack_Letter"}, {"cupsaccept", "Shack_Letter"},
         true, false},
        {"refusing this user", {"lpadmin", "-p", "Shack_Letter", "-u", "deny:" + PrintServer::User()},
         {"lpadmin", "-p", "Shack_Letter", "-u", "allow:all"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(prn.CanPrint());
        if (c.beforeDocument) server->Admin(c.refuse);
        EXPECT_EQ(prn.CanPrint(), c.canPrint);
        // When CanPrint answers false, no document is tried. In the other cases EndDoc must raise
        // and leave the printer idle.
        if (c.canPrint) {
            prn.BeginDoc();
            prn.Canvas().TextOut(300, 300, "Net Control");
            if (!c.beforeDocument) server->Admin(c.refuse);
            ExpectError([&] { prn.EndDoc(); }, "\"Shack_Letter\" refused the job");
            EXPECT_FALSE(prn.Printing());
        }
        // Undoing restores the queue, which the next case relies on when it first expects CanPrint
        // to be true.
        server->Admin(c.undo);
    }
    // The refused documents left no jobs behind, and a normal page afterwards prints on Letter.
    EXPECT_EQ(server->Jobs("Shack_Letter"), 0);
    PrintPage();
    EXPECT_EQ(Printed("Shack_Letter"), (std::vector<std::vector<Page>>{{Letter}}));
}

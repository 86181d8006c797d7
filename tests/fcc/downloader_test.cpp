/*
 * Tests the download window Tdlfrm and the byte-size formatter it uses. Each fixture test builds a
 * fresh window, reached through the shared dlfrm pointer, and queues downloads against a local
 * HttpServer or a closed port. Run then shows the window modally from an active opener until the
 * window closes itself. The checks read the log text box, the Failures list, the labels and bars,
 * and the files left in a temporary folder. Some tests call DownloadOne or DataReceived directly
 * to check one step without the modal run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QStringList>
#include <QTimer>
#include <filesystem>

#include "fcc/dlsequencial.h"
#include "platform/qtext.h"
#include "support/env.h"
#include "support/httpserver.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HttpServer;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Response = HttpServer::Response;

// The program writes the user's decimal separator; the expectations are written with ".".
std::string WithUsersDecimalPoint(std::string text) {
    // A locale with a comma turns "1.5 KB" into "1,5 KB". The search restarts after the inserted
    // separator, so a separator that is itself "." is not found again and the loop ends.
    const std::string point = plat::fromQ(QLocale::system().decimalPoint());
    for (auto at = text.find('.'); at != std::string::npos; at = text.find('.', at + point.size()))
        text.replace(at, 1, point);
    return text;
}

TEST(FormatByteSize, WritesShortTexts) {
    // Each case sits at a unit edge. MB - 1 is 1048575 bytes, or 1023.999 KB, and shows as 1024 KB
    // rather than 1 MB. 1100 bytes is 1.074 KB and shows with two decimals as 1.07 KB. From TB *
    // KB up, the text is empty.
    const std::int64_t KB = 1024, MB = KB * KB, GB = MB * KB, TB = GB * KB;
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},        {-5, "-5 B"},
        {1024, "1 KB"},      {1536, "1.5 KB"},        {1100, "1.07 KB"},
        {MB - 1, "1024 KB"}, {MB, "1 MB"},            {MB * 120 + MB / 4, "120.25 MB"},
        {GB + GB / 2, "1.5GB"}, {TB - 1, "1024GB"},   {TB * 3, "3 TB"},
        {TB * KB - 1, "1024 TB"}, {TB * KB, ""},      {INT64_MAX, ""},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatByteSize(bytes), WithUsersDecimalPoint(text)) << bytes;
}

class Downloader : public ::testing::Test {
protected:
    // The lambdas in Run and in the tests reach the window through dlfrm, so it is set before any
    // test body runs. Timeout is lowered for every test, and the queue test expects the silent
    // /fri.zip answer to end in a time-out.
    Downloader() : form(plat::Create<Tdlfrm>()) {
        dlfrm = form.get();
        dlfrm->Timeout = 300;
    }
    // The destructor body runs before the members are destroyed, so dlfrm is cleared while form
    // still owns a live window.
    ~Downloader() override { dlfrm = nullptr; }

    // Shows the window modally as the ULS download does; it closes itself when the queue is done.
    void Run() {
        // The window it is opened from is active first, so that the showing activates it.
        opener.show();
        opener.activateWindow();
        // Events are processed so that the activation takes effect before the modal showing.
        QCoreApplication::processEvents();
        // The single-shot guard fails the test and hides the window if it is still open after 30
        // seconds, so a queue that never finishes does not stall the run.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the window did not close itself";
            dlfrm->hide();
        });
        guard.start(30000);
        dlfrm->ShowModal();
        // The window closes itself when the queue is done, so it must already be hidden when
        // ShowModal returns.
        EXPECT_FALSE(dlfrm->isVisible());
    }

    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        // Blank lines are dropped, so the number of entries equals the number of logged lines.
        for (const QString& l : dlfrm->slog->toPlainText().split('\n', Qt::SkipEmptyParts)) lines.push_back(plat::fromQ(l));
        return lines;
    }
    // Every local file lives in the fixture's temporary folder.
    std::string Local(const std::string& name) const { return (dir.path() / name).string(); }

    // Records the messages and errors reported during a test; the queue test expects no errors.
    testsupport::RecordingSink sink;
    testsupport::TempDir dir;
    HttpServer server;
    std::unique_ptr<Tdlfrm> form;
    QWidget opener;
};

TEST_F(Downloader, IsAFixedWindowTheOperatorCannotClose) {
    EXPECT_EQ(dlfrm->caption(), "File Downloads");
    // The window offers neither a close button nor a system menu, so the operator cannot end it
    // before the queue does.
    EXPECT_FALSE(dlfrm->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    EXPECT_EQ(dlfrm->lblTop->text(), "File:");
    EXPECT_EQ(dlfrm->lblDownloads->text(), "0 of 0");
    EXPECT_EQ(dlfrm->lblBytes->text(), "0B of 0B");
    EXPECT_EQ(dlfrm->Label1->text(), "Status");
    EXPECT_EQ(dlfrm->pbBytes->maximum(), 100);
    EXPECT_FALSE(dlfrm->Finished);
    EXPECT_EQ(dlfrm->TotalBytes, 0);
}

TEST_F(Downloader, AddDownloadQueuesEachLocalFileOnce) {
    // Finished is set first to show that queuing a download clears it.
    dlfrm->Finished = true;
    dlfrm->AddDownload("https://a.example/1.zip", Local("mon_fcc.zip"));
    dlfrm->AddDownload("https://b.example/2.zip", Local("mon_fcc.zip"));
    // Duplicates are judged by local file name, compared with case. The second mon_fcc.zip is
    // dropped and the first URL is kept, while MON_fcc.zip is queued as a different file.
    dlfrm->AddDownload("https://a.example/1.zip", Local("MON_fcc.zip"));
    ASSERT_EQ(dlfrm->Downloads.size(), 2u);
    EXPECT_EQ(dlfrm->Downloads[0].Url, "https://a.example/1.zip");
    EXPECT_EQ(dlfrm->Downloads[1].LocalFile, Local("MON_fcc.zip"));
    EXPECT_FALSE(dlfrm->Finished);
}

// Six files, three of them failing in different ways: every failure is logged and the queue goes on.
TEST_F(Downloader, RunsTheWholeQueueAndLogsEveryFailure) {
    SKIP_WITHOUT_LOOPBACK();
    // A port with nothing listening gives the Connection refused failure for the tue entry, which
    // sends no request to the server.
    const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort()) + "/tue.zip";
    server.file("/mon.zip", "monday");
    server.on("/wed.zip", Response().Status(404).Body("missing"));
    server.redirect("/thu.zip", "/thursday.zip");
    server.file("/thursday.zip", "thursday");
    // Silent answers nothing, so fri fails with the time-out; sat's 5000 bytes set the final byte
    // labels.
    server.on("/fri.zip", Response().Silent());
    server.file("/sat.zip", std::string(5000, 's'));
    const char* days[] = {"mon", "tue", "wed", "thu", "fri", "sat"};
    for (const char* day : days) {
        const std::string url = std::string(day) == "tue" ? closed : server.url("/" + std::string(day) + ".zip");
        dlfrm->AddDownload(url, Local(std::string(day) + "_fcc.zip"));
    }
    // An earlier wed file is written so the test can check that a failed download leaves it
    // untouched.
    WriteFile(Local("wed_fcc.zip"), "last week");
    std::vector<std::string> seen;
    // Each HEAD request records the labels as they stood when it arrived. This shows that the
    // counter and the file name are updated before the request is sent.
    server.onRequest = [&](const std::string& request) {
        if (request.starts_with("HEAD"))
            seen.push_back(request + ": " + plat::fromQ(dlfrm->lblDownloads->text() + " " + dlfrm->lblTop->text()));
    };

    Run();

    // tue is absent because no server saw it. The thu redirect gives two HEAD requests under the
    // same 4 of 6.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "HEAD /mon.zip: 1 of 6 File: " + Local("mon_fcc.zip"),
                        "HEAD /wed.zip: 3 of 6 File: " + Local("wed_fcc.zip"),
                        "HEAD /thu.zip: 4 of 6 File: " + Local("thu_fcc.zip"),
                        "HEAD /thursday.zip: 4 of 6 File: " + Local("thu_fcc.zip"),
                        "HEAD /fri.zip: 5 of 6 File: " + Local("fri_fcc.zip"),
                        "HEAD /sat.zip: 6 of 6 File: " + Local("sat_fcc.zip")}));
    const std::vector<std::string> log = Log();
    // The 404 produces two lines, a Status line and an Error line, so three failures give four
    // lines.
    ASSERT_EQ(log.size(), 4u);
    // Each error line names the address that failed.
    EXPECT_EQ(log[0], "Error: " + closed + ": Connection refused");
    EXPECT_EQ(log[1], "Status: 404");
    EXPECT_EQ(log[2], "Error: " + server.url("/wed.zip") + ": Error transferring " + server.url("/wed.zip") +
                          " - server replied: Not Found");
    EXPECT_EQ(log[3], "Error: " + server.url("/fri.zip") + ": Timed out waiting for data from 127.0.0.1");
    // Failures holds each Error line without its seven-character "Error: " prefix; the Status line
    // is not a failure.
    EXPECT_EQ(dlfrm->Failures, (std::vector<std::string>{log[0].substr(7), log[2].substr(7), log[3].substr(7)}));

    EXPECT_EQ(ReadFile(Local("mon_fcc.zip")), "monday");
    EXPECT_FALSE(fs::exists(Local("tue_fcc.zip")));
    EXPECT_EQ(ReadFile(Local("wed_fcc.zip")), "last week") << "a failed download leaves the earlier file";
    EXPECT_EQ(ReadFile(Local("thu_fcc.zip")), "thursday");
    EXPECT_FALSE(fs::exists(Local("fri_fcc.zip")));
    EXPECT_EQ(ReadFile(Local("sat_fcc.zip")), std::string(5000, 's'));

    EXPECT_EQ(dlfrm->lblDownloads->text(), "6 of 6");
    EXPECT_EQ(dlfrm->pbDownloads->value(), 6);
    EXPECT_EQ(dlfrm->pbDownloads->maximum(), 6);
    // The byte label shows the last file: 5000 / 1024 is 4.88 KB, so after a completed queue both
    // counts show that file's size.
    EXPECT_EQ(plat::fromQ(dlfrm->lblBytes->text()), WithUsersDecimalPoint("4.88 KB of 4.88 KB"));
    EXPECT_EQ(dlfrm->pbBytes->value(), 100);
    EXPECT_TRUE(dlfrm->Finished);
    // A finished run empties the queue.
    EXPECT_TRUE(dlfrm->Downloads.empty());
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Downloader, TheExpectedSizeComesFromTheHeadAnswer) {
    SKIP_WITHOUT_LOOPBACK();
    struct Case {
        const char* header;
        const char* value;
        std::int64_t total;
        const char* log;
    } cases[] = {
        {"content-LENGTH", "2048", 2048, nullptr},
        {"Content-Length", "abc", 0, ": \"abc\" is not a valid whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        dlfrm->slog->clear();
        server.requests.clear();
        fs::remove(Local("f.zip"));
        // The first case's header name differs in case from Content-Length, showing that the name
        // is matched without regard to case.
        server.on("/f.zip", Response().Body(std::string(2048, 'x')).Header(c.header, c.value));
        dlfrm->Finished = false;
        dlfrm->Downloads = {{server.url("/f.zip"), Local("f.zip")}};
        // TotalBytes starts at 77 so each case shows it was overwritten: 2048 from a valid length,
        // 0 when the value is not a number.
        dlfrm->TotalBytes = 77;
        // DownloadOne is called directly on the first queued entry, without the modal run.
        dlfrm->DownloadOne(0);
        EXPECT_EQ(dlfrm->TotalBytes, c.total);
        EXPECT_EQ(Log(), c.log ? std::vector<std::string>{"Error: " + server.url("/f.zip") + c.log}
                               : std::vector<std::string>{});
        // A failed HEAD sends no GET and creates no file.
        EXPECT_EQ(server.requests.size(), c.log ? 1u : 2u);
        // The file exists only after the successful case's GET.
        EXPECT_EQ(fs::exists(Local("f.zip")), c.log == nullptr);
    }
    // The last case failed at the HEAD step, so the byte label is left at its waiting text.
    EXPECT_EQ(dlfrm->lblBytes->text(), "Determining size...");
}

// A body without a length of its own ends where the server closes the connection (over HTTPS without
// the TLS close): the size the HEAD answer announced tells a file cut short from a whole one.
TEST_F(Downloader, ABodyWithoutItsOwnLengthIsCheckedAgainstTheSizeAnnounced) {
    SKIP_WITHOUT_LOOPBACK();
    // The certificate object stays alive for the whole loop so that the HTTPS cases are accepted.
    const testsupport::TrustedTestCertificate trusted;
    HttpServer secure(true);
    const std::string body(20000, 'z');
    struct Case {
        const char* what;
        HttpServer* server;
        Response response;
        const char* failure;
    } cases[] = {
        {"cut short", &server, Response().Body(body).Unannounced().Drop(100),
         "Connection closed after 100 of 20000 bytes"},
        {"whole", &server, Response().Body(body).Unannounced(), nullptr},
        {"cut short over HTTPS", &secure, Response().Body(body).Unannounced().Drop(100),
         "Connection closed after 100 of 20000 bytes"},
        {"whole over HTTPS", &secure, Response().Body(body).Unannounced(), nullptr},
    };
    // Every case reuses the same window and local name. Failures is expected empty after a whole
    // download that follows a failed one, so each run starts with a fresh list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Local("f.zip"));
        c.server->on("/f.zip", c.response);
        dlfrm->AddDownload(c.server->url("/f.zip"), Local("f.zip"));
        Run();
        if (c.failure) {
            EXPECT_EQ(dlfrm->Failures, std::vector<std::string>{c.server->url("/f.zip") + ": " + c.failure});
            // A body cut short leaves no file behind, not even a partial one.
            EXPECT_EQ(testsupport::Listing(dir.path()), std::vector<std::string>{}) << "nothing is kept";
        } else {
            EXPECT_TRUE(dlfrm->Failures.empty());
            EXPECT_TRUE(ReadFile(Local("f.zip")) == body);
        }
    }
}

TEST_F(Downloader, TheByteBarRoundsHalvesToEvenAndStaysEmptyWithoutASize) {
    const struct {
        std::int64_t total, pos;
        int bar;
        const char* label;
    } cases[] = {
        {200, 1, 0, "1 B of 200 B"},     {200, 3, 2, "3 B of 200 B"},   {200, 5, 2, "5 B of 200 B"},
        {200, 200, 100, "200 B of 200 B"}, {100, 150, 100, "150 B of 100 B"},
        {0, 4096, 0, "4 KB of 0 B"},
    };
    // The bar shows pos * 100 / total, rounded half to even. 1 of 200 is 0.5 and gives 0; 3 of 200
    // is 1.5 and gives 2; 5 of 200 is 2.5 and gives 2. 150 of 100 is held at 100. A total of 0
    // leaves the bar at 0 while the label still shows the bytes.
    for (const auto& c : cases) {
        // The bar is reset each time so that a value left from the last case cannot pass for this
        // one.
        dlfrm->pbBytes->setValue(0);
        dlfrm->TotalBytes = c.total;
        dlfrm->DataReceived(-1, c.pos);
        EXPECT_EQ(dlfrm->pbBytes->value(), c.bar) << c.pos << " of " << c.total;
        EXPECT_EQ(plat::fromQ(dlfrm->lblBytes->text()), c.label);
    }
}

TEST_F(Downloader, AFinishedQueueClosesAtOnceAndKeepsTheLog) {
    SKIP_WITHOUT_LOOPBACK();
    QElapsedTimer clock;
    clock.start();
    Run();  // nothing queued before any run: a short pause, then closed
    // The empty run takes at least 300 milliseconds before the window closes.
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(dlfrm->Finished);

    server.on("/a.zip", Response().Status(500));
    dlfrm->AddDownload(server.url("/a.zip"), Local("a.zip"));
    Run();
    const std::vector<std::string> first = Log();
    // A 500 answer is logged first as its Status line.
    EXPECT_EQ(first.front(), "Status: 500");

    clock.restart();
    // Nothing was queued since the last run, so this showing closes at once, in under 300
    // milliseconds, and sends no further request.
    Run();
    EXPECT_LT(clock.elapsed(), 300);
    EXPECT_EQ(server.requests.size(), 2u);

    dlfrm->AddDownload(server.url("/a.zip"), Local("a.zip"));
    Run();
    EXPECT_EQ(Log().size(), 2 * first.size()) << "the log keeps the lines of earlier runs";
}

TEST_F(Downloader, ASecondActivationDuringTheRunDoesNotRestartTheQueue) {
    SKIP_WITHOUT_LOOPBACK();
    server.file("/a.zip", "a");
    server.file("/b.zip", "b");
    dlfrm->AddDownload(server.url("/a.zip"), Local("a.zip"));
    dlfrm->AddDownload(server.url("/b.zip"), Local("b.zip"));
    // Every request the server sees calls FormActivate again, as a second activation of the window
    // would. The request list must still hold each download exactly once, in queue order.
    server.onRequest = [](const std::string&) { dlfrm->FormActivate(); };
    Run();
    EXPECT_EQ(server.requests, (std::vector<std::string>{"HEAD /a.zip", "GET /a.zip", "HEAD /b.zip", "GET /b.zip"}));
    EXPECT_EQ(ReadFile(Local("b.zip")), "b");
}

}  // namespace

/*
 * Checks that plat::HttpClient writes a GET body into a file and that HEAD reports status and
 * headers, using a local testsupport::HttpServer scripted to redirect, fail, drop, stall, trickle
 * or serve over TLS. Each test gets a fresh temporary folder, server and client with 300 ms
 * connect and read timeouts, and a target named file.zip. Failing cases check the error message,
 * the status ResponseStatusCode keeps, that an earlier file is untouched, and through Files that
 * no partial or temporary file is left in the folder.
 */
#include "platform/http.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "support/env.h"
#include "support/httpserver.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FileSizeLimit;
using testsupport::HttpServer;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Response = HttpServer::Response;

// Repeating a to z makes any truncation or misplaced chunk show up; Body(28) is the alphabet
// followed by "ab".
std::string Body(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

class Http : public ::testing::Test {
protected:
    Http() {
        // Short timeouts keep every failing case well under the 3 s limit checked per case.
        client.ConnectTimeout = 300;
        client.IOTimeout = 300;
    }
    // The files of the folder, to see that nothing partial or temporary is left behind.
    std::vector<std::string> Files() const { return testsupport::Listing(dir.path()); }

    testsupport::TempDir dir;
    HttpServer server;
    plat::HttpClient client;
    // Declared after dir, so dir is already constructed when its path is used here.
    fs::path target = dir.path() / "file.zip";
};

TEST_F(Http, GetWritesTheBodyIntoTheFileAndReportsProgress) {
    SKIP_WITHOUT_LOOPBACK();
    const std::string body = Body(300 * 1024);
    server.file("/big.zip", body);
    // Existing contents must be replaced, not appended to.
    WriteFile(target, "older contents");
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    client.OnDataReceived = [&](std::int64_t length, std::int64_t pos) { progress.emplace_back(length, pos); };

    client.Get(server.url("/big.zip"), target.string());

    EXPECT_EQ(ReadFile(target), body);
    EXPECT_EQ(client.ResponseStatusCode(), 200);
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].second, progress[i - 1].second);
    // The length reported is the full body size, so the last report has position equal to length.
    EXPECT_EQ(progress.back(), std::make_pair(std::int64_t(body.size()), std::int64_t(body.size())));
    EXPECT_EQ(server.requests, std::vector<std::string>{"GET /big.zip"});
    EXPECT_EQ(Files(), std::vector<std::string>{"file.zip"});
}

// A server faster than the disk and the window: the client reads no further ahead of the file than
// its bound, so memory stays flat whatever the link's speed.
TEST_F(Http, WhatIsReadAheadOfTheFileStaysBounded) {
    SKIP_WITHOUT_LOOPBACK();
    // 32 << 20 is 33554432 bytes.
    const std::string body = Body(std::size_t(32) << 20);
    server.file("/big.zip", body);
    std::int64_t pos = 0, largestStep = 0;
    int depth = 0, deepest = 0;
    client.OnDataReceived = [&](std::int64_t, std::int64_t now) {
        // The bytes handed over between two callbacks show how much was read in one go.
        largestStep = std::max(largestStep, now - pos);
        pos = now;
        // depth goes above 1 only if a read starts again while processEvents runs inside this
        // handler.
        deepest = std::max(deepest, ++depth);
        // The window repaints meanwhile, and the server sends on.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        --depth;
    };

    client.Get(server.url("/big.zip"), target.string());

    EXPECT_EQ(pos, std::int64_t(body.size()));
    // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing two 32 MiB strings.
    EXPECT_TRUE(ReadFile(target) == body);
    // Qt may hold one more buffer of that size on its side of the connection.
    EXPECT_LE(largestStep, 2 * plat::HttpClient::ReadAhead);
    // Nothing more is read while the window's events run inside a read: each such read would hold
    // its own chunk.
    EXPECT_EQ(deepest, 1);
}

// Headers come back as "Name: value" lines. HEAD does not throw on 404 or 500 and only records the
// status.
TEST_F(Http, HeadGivesStatusAndHeadersOfEveryAnswer) {
    SKIP_WITHOUT_LOOPBACK();
    server.on("/a", Response().Body(Body(2048)).Header("X-Kind", "archive"));
    client.Head(server.url("/a"));
    EXPECT_EQ(client.ResponseStatusCode(), 200);
    const auto& h = client.ResponseHeaders();
    EXPECT_NE(std::find(h.begin(), h.end(), "Content-Length: 2048"), h.end());
    EXPECT_NE(std::find(h.begin(), h.end(), "X-Kind: archive"), h.end());

    for (int status : {404, 500}) {
        server.on("/gone", Response().Status(status).Body("no"));
        EXPECT_NO_THROW(client.Head(server.url("/gone")));
        EXPECT_EQ(client.ResponseStatusCode(), status);
    }
    EXPECT_EQ(server.requests.front(), "HEAD /a");
}

// The chain has a relative redirect followed by an absolute one. Without AllowRedirect, the 302 is
// the final answer and no file is created; with it, both GET and HEAD end at 200.
TEST_F(Http, RedirectsAreFollowedOnlyWhenAllowed) {
    SKIP_WITHOUT_LOOPBACK();
    server.file("/real.zip", "payload");
    server.redirect("/old.zip", "/moved.zip");
    server.redirect("/moved.zip", server.url("/real.zip"));

    EXPECT_THROW(client.Get(server.url("/old.zip"), target.string()), plat::HttpError);
    EXPECT_EQ(client.ResponseStatusCode(), 302);
    EXPECT_FALSE(fs::exists(target));

    client.AllowRedirect = true;
    client.Get(server.url("/old.zip"), target.string());
    EXPECT_EQ(ReadFile(target), "payload");
    EXPECT_EQ(client.ResponseStatusCode(), 200);
    client.Head(server.url("/old.zip"));
    EXPECT_EQ(client.ResponseStatusCode(), 200);
}

// Each failing GET raises with the client's message, keeps the status it got, and leaves an
// earlier file as it was with nothing partial beside it. A download that does not fit on the disk
// names the file.
TEST_F(Http, FailedGetLeavesTheEarlierFileAlone) {
    SKIP_WITHOUT_LOOPBACK();
    const std::string body = Body(200 * 1024), big = Body(2 * 1024 * 1024);
    // Only the disk cases end their message with the file name in this form.
    const std::string file = ": \"" + target.string() + "\"";
    // The write's own reason, as the test limit on file sizes gives it.
    const std::string fileTooLarge = std::string("Cannot write the download (") + std::strerror(EFBIG) + ")";
    struct Case {
        const char* name;
        Response response;
        int status;
        const char* message;
        bool namesFile = false;
        // RLIM_INFINITY leaves the size limit unchanged for the cases that are not about disk
        // space.
        rlim_t room = RLIM_INFINITY;
    } cases[] = {
        {"not found", Response().Status(404).Body("missing"), 404, "Not Found"},
        {"server error", Response().Status(500).Body("oops"), 500, "Internal Server Error"},
        {"dropped", Response().Body(body).Drop(1000), 200, "Connection closed after 1000 of 204800 bytes"},
        {"no answer", Response().Silent(), 0, "Timed out waiting for data from 127.0.0.1"},
        {"stalls in the body", Response().Body(body).Stall(1000), 200, "Timed out waiting"},
        {"announced larger than the disk", Response().Body(big).Header("Content-Length", "1152921504606846976"), 200,
         "Not enough disk space for the 1152921504606846976 bytes announced", true},
        {"the disk fills up on the way", Response().Body(big), 200, fileTooLarge.c_str(), true, 256 * 1024 + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(target, "earlier");
        server.on("/f", c.response);
        QElapsedTimer clock;
        clock.start();
        try {
            // The limit is scoped to the try block, so it covers only this Get and not the checks
            // that follow.
            const FileSizeLimit limit(c.room);
            client.Get(server.url("/f"), target.string());
            ADD_FAILURE() << "no error";
        } catch (const plat::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).ends_with(file), c.namesFile) << e.what();
        }
        // Staying under 3000 ms shows that each 300 ms timeout ends its case without retries
        // piling up.
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_EQ(client.ResponseStatusCode(), c.status);
        EXPECT_EQ(ReadFile(target), "earlier");
        EXPECT_EQ(Files(), std::vector<std::string>{"file.zip"});
    }
}

TEST_F(Http, AnUnreachableServerFailsWithoutStatus) {
    SKIP_WITHOUT_LOOPBACK();
    // A port where nothing listens, so both HEAD and GET fail at connect time with status 0 and no
    // target file.
    const std::string url = "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort()) + "/x";
    for (bool head : {true, false}) {
        try {
            head ? client.Head(url) : client.Get(url, target.string());
            ADD_FAILURE() << "no error";
        } catch (const plat::HttpError& e) {
            EXPECT_STREQ(e.what(), "Connection refused");
        }
        EXPECT_EQ(client.ResponseStatusCode(), 0);
    }
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Http, TheTimeOutCountsPerReadNotForTheWholeTransfer) {
    SKIP_WITHOUT_LOOPBACK();
    const std::string body = Body(8 * 1000);
    server.on("/slow", Response().Body(body).Trickle(1000, 100));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();

    client.Get(server.url("/slow"), target.string());

    // The whole transfer outlasts IOTimeout without failing, because only the wait for each read
    // is timed.
    EXPECT_GT(clock.elapsed(), client.IOTimeout);
    EXPECT_EQ(ReadFile(target), body);
    // A 20 ms ticker counting past 10 shows that the Get waits inside a running event loop and
    // does not block it.
    EXPECT_GT(ticks, 10) << "events must keep running while the request waits";
}

// No loopback check is needed, because the target file is opened before any request is sent and
// failing to open it raises IoError.
TEST_F(Http, AFileThatCannotBeCreatedFailsBeforeTheRequest) {
    server.file("/a", "x");
    const fs::path inMissingFolder = dir.path() / "missing" / "a.zip";
    EXPECT_THROW(client.Get(server.url("/a"), inMissingFolder.string()), plat::IoError);
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(Http, AnErrorOfTheProgressHandlerEndsTheTransfer) {
    SKIP_WITHOUT_LOOPBACK();
    server.file("/a", Body(100 * 1024));
    WriteFile(target, "earlier");
    client.OnDataReceived = [](std::int64_t, std::int64_t) { throw std::runtime_error("disk full"); };
    // The handler's own exception type propagates unchanged, and the earlier file is kept.
    EXPECT_THROW(client.Get(server.url("/a"), target.string()), std::runtime_error);
    EXPECT_EQ(ReadFile(target), "earlier");
    EXPECT_EQ(Files(), std::vector<std::string>{"file.zip"});
}

// A server whose certificate no one vouches for is named, also when a redirect led to it, and no file
// is written.
TEST_F(Http, AnUntrustedSecureServerIsNamedInTheOperatorsWords) {
    SKIP_WITHOUT_LOOPBACK();
    HttpServer secure(true);
    secure.file("/a.zip", "payload");
    server.redirect("/moved.zip", secure.url("/a.zip"));
    client.AllowRedirect = true;
    const std::string refusal =
        "The certificate of the server " + secure.url("").substr(std::string("https://").size()) + " is not trusted";
    for (const std::string& url : {secure.url("/a.zip"), server.url("/moved.zip")})
        for (bool head : {true, false}) {
            SCOPED_TRACE(url + (head ? " HEAD" : " GET"));
            try {
                head ? client.Head(url) : client.Get(url, target.string());
                ADD_FAILURE() << "no error";
            } catch (const plat::HttpError& e) {
                EXPECT_EQ(e.what(), refusal);
            }
        }
    // The target never existed and none of the four attempts created it.
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

// The FCC serves its archives over HTTPS only.
TEST(HttpTls, TheTlsBackendIsAvailable) {
    // On failure, the name of the active TLS backend is printed.
    EXPECT_TRUE(QSslSocket::supportsSsl()) << QSslSocket::activeBackend().toStdString();
}

}  // namespace


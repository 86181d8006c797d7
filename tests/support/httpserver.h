#pragma once
// A small HTTP server on 127.0.0.1 for the tests. It answers from a table of paths and runs inside
// the test's own event loops (the client's waits included), so it needs no thread of its own.
// Every connection is closed after one answer, and after a few seconds at the latest.
#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <QTcpServer>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTcpSocket;

namespace testsupport {

class HttpServer : public QObject {
public:
    struct Response {
        enum class Mode {
            Whole,    // headers and body, then close
            Silent,   // read the request, never answer
            Stall,    // headers and the first `cut` body bytes, then silence
            Drop,     // headers and the first `cut` body bytes, then close
            Trickle,  // the body in pieces of `cut` bytes, one every `pauseMs`
        };
        int status = 200;
        std::string body;
        // Extra header lines; a Content-Length given here replaces the one made from the body.
        std::vector<std::pair<std::string, std::string>> headers;
        Mode mode = Mode::Whole;
        std::size_t cut = 0;
        int pauseMs = 0;
        // The answer to a GET carries no Content-Length (a HEAD's still does): the close ends the body.
        bool unannounced = false;

        Response& Status(int s) { status = s; return *this; }
        Response& Body(std::string b) { body = std::move(b); return *this; }
        Response& Header(std::string name, std::string value) {
            headers.emplace_back(std::move(name), std::move(value));
            return *this;
        }
        Response& Unannounced() { unannounced = true; return *this; }
        Response& Silent() { mode = Mode::Silent; return *this; }
        Response& Stall(std::size_t after) { mode = Mode::Stall; cut = after; return *this; }
        Response& Drop(std::size_t after) { mode = Mode::Drop; cut = after; return *this; }
        Response& Trickle(std::size_t piece, int pause) {
            mode = Mode::Trickle; cut = piece; pauseMs = pause;
            return *this;
        }
    };

    // tls: HTTPS with the self-signed certificate of tests/fixtures, which no client trusts.
    explicit HttpServer(bool tls = false);

    // "http://127.0.0.1:<port>" (or "https://") followed by path.
    std::string url(const std::string& path) const;

    void on(const std::string& path, Response response);
    void file(const std::string& path, const std::string& body) { on(path, Response().Body(body)); }
    void redirect(const std::string& path, const std::string& target);

    // Requests in the order they came, as "METHOD /path".
    std::vector<std::string> requests;
    // Called with each request as it comes, before it is answered.
    std::function<void(const std::string& request)> onRequest;

private:
    void accept();
    void answer(QTcpSocket* socket, const std::string& method, const std::string& path);
    void trickle(QTcpSocket* socket, std::string body, std::size_t piece, int pauseMs);

    std::unique_ptr<QTcpServer> server_;
    std::vector<std::pair<std::string, Response>> routes_;
    int connections_ = 0;
};

// While it lives, clients made meanwhile trust the HTTPS test server as they trust a real server.
class TrustedTestCertificate {
public:
    TrustedTestCertificate();
    ~TrustedTestCertificate();
    TrustedTestCertificate(const TrustedTestCertificate&) = delete;
    TrustedTestCertificate& operator=(const TrustedTestCertificate&) = delete;

private:
    QSslConfiguration saved_;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

// Why no local server can be reached on this machine (no loopback network, as in a sandbox without
// network), or nothing when one can.
std::optional<std::string> LoopbackUnavailable();

}  // namespace testsupport

// Skips the test where it could only fail for want of a loopback network.
#define SKIP_WITHOUT_LOOPBACK()                                                     \
    do {                                                                            \
        if (const auto unavailable = ::testsupport::LoopbackUnavailable())          \
            GTEST_SKIP() << *unavailable;                                           \
    } while (false)

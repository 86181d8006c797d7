/*
 * Serves canned HTTP answers on loopback. The constructor listens on a free port, and accept takes
 * each new socket and gathers its request until the blank line that ends the headers. answer then
 * looks the path up in routes_ and writes the response the way its Mode asks. Each socket belongs
 * to the server object, deletes itself once disconnected, and is aborted after a fixed lifetime.
 * Nothing happens unless the test spins an event loop.
 */
#include "support/httpserver.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cctype>

#include "support/env.h"

namespace testsupport {

namespace {
// Counts every connection accepted over the server's life, not those open at once, so the 201st
// and any later one is aborted as soon as it arrives.
constexpr int kMaxConnections = 200;
// A socket still open this long after it was accepted is aborted whatever its mode, which is what
// finally ends Stall and Silent answers.
constexpr int kConnectionLifetimeMs = 5000;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Ends with Connection: close because each socket carries one answer. withLength false leaves the
// length out so that the close marks the end of the body. A Content-Length among the route's
// headers, compared without case, stops the generated one: a 10-byte body with Content-Length: 50
// announces 50.
std::string Head(const HttpServer::Response& r, bool withLength) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
    bool length = false;
    for (const auto& [name, value] : r.headers) {
        head += name + ": " + value + "\r\n";
        length = length || Lower(name) == "content-length";
    }
    if (!length && withLength) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

void Send(QTcpSocket* socket, const std::string& bytes) {
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}


// Returns a plain server, or an SSL server carrying the fixture certificate and key; a fixture
// that cannot be opened records a test failure but still returns a server.
std::unique_ptr<QTcpServer> MakeServer(bool tls) {
    if (!tls) return std::make_unique<QTcpServer>();
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration identity = QSslConfiguration::defaultConfiguration();
    QFile cert(QString::fromStdString(Fixture("tls-self-signed.pem").string()));
    QFile key(QString::fromStdString(Fixture("tls-self-signed.key").string()));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no test certificate";
    identity.setLocalCertificate(QSslCertificate(&cert));
    identity.setPrivateKey(QSslKey(&key, QSsl::Rsa));
    server->setSslConfiguration(identity);
    return server;
}

}  // namespace

// Port 0 lets the system choose a free port, which url() reads back. Both signals lead to accept,
// which drains every pending connection, so a socket announced by either signal is handled and a
// second call finds nothing left.
HttpServer::HttpServer(bool tls) : server_(MakeServer(tls)) {
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_.get(), &QTcpServer::newConnection, this, &HttpServer::accept);
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &HttpServer::accept);
}

// The scheme follows the server's kind: only a QSslServer gives https.
std::string HttpServer::url(const std::string& path) const {
    const bool tls = dynamic_cast<QSslServer*>(server_.get()) != nullptr;
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(server_->serverPort()) + path;
}

// Replaces any earlier route for the same path, so a test can change an answer between requests.
// Matching is on the exact request target, query string included.
void HttpServer::on(const std::string& path, Response response) {
    std::erase_if(routes_, [&](const auto& route) { return route.first == path; });
    routes_.emplace_back(path, std::move(response));
}

void HttpServer::redirect(const std::string& path, const std::string& target) {
    on(path, Response().Status(302).Header("Location", target));
}

void HttpServer::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Parenting ties the socket's life to the server object, so sockets still open are deleted
        // along with it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (++connections_ > kMaxConnections) {
            socket->abort();
            continue;
        }
        // The timer uses the socket as its context, so it is dropped if the socket is deleted
        // first.
        QTimer::singleShot(kConnectionLifetimeMs, socket, [socket] { socket->abort(); });
        // Shared by the readyRead calls of this one socket, and collects bytes until the header
        // block ends.
        auto request = std::make_shared<std::string>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            if (request->ends_with("\r\n\r\n")) return;  // answered already
            *request += socket->readAll().toStdString();
            const auto end = request->find("\r\n\r\n");
            if (end == std::string::npos) return;
            // Bytes after the blank line, such as a request body, are cut off. The string then
            // ends with the blank line, which the check above reads as already answered.
            request->resize(end + 4);
            // The request line is "METHOD target HTTP/1.1": "GET /a.txt HTTP/1.1" gives the method
            // GET and the path /a.txt.
            const auto space = request->find(' ');
            const auto space2 = request->find(' ', space + 1);
            answer(socket, request->substr(0, space), request->substr(space + 1, space2 - space - 1));
        });
    }
}

// Every request is logged and passed to onRequest, even one whose route stays silent. An unknown
// path gets a 404 with the body Not Found.
void HttpServer::answer(QTcpSocket* socket, const std::string& method, const std::string& path) {
    requests.push_back(method + " " + path);
    if (onRequest) onRequest(requests.back());
    const auto route = std::find_if(routes_.begin(), routes_.end(), [&](const auto& r) { return r.first == path; });
    const Response r = route != routes_.end() ? route->second : Response().Status(404).Body("Not Found");
    using Mode = Response::Mode;
    if (r.mode == Mode::Silent) return;
    // A HEAD answer always announces the body's length, even for an unannounced route, yet sends
    // no body. HEAD also forces Whole, so Stall, Drop and Trickle apply only to other methods.
    Send(socket, Head(r, method == "HEAD" || !r.unannounced));
    const std::string body = method == "HEAD" ? std::string() : r.body;
    switch (method == "HEAD" ? Mode::Whole : r.mode) {
        // Stall leaves the socket open, and only the lifetime timer ends it.
        case Mode::Stall: Send(socket, body.substr(0, r.cut)); return;
        case Mode::Drop:
            Send(socket, body.substr(0, r.cut));
            // Over TLS the connection ends without the TLS close, as a broken link ends it.
            if (qobject_cast<QSslSocket*>(socket)) {
                socket->flush();
                return socket->abort();
            }
            // Over plain TCP, Drop falls through to the orderly close below.
            break;
        case Mode::Trickle: trickle(socket, body, r.cut, r.pauseMs); return;
        default: Send(socket, body); break;
    }
    socket->disconnectFromHost();
}

// Sends one piece now and schedules the rest. A 10-byte body in pieces of 4 goes out as 4, 4 and
// 2, then the empty rest closes the socket. The socket is the timer's context, so an aborted
// socket stops the chain.
void HttpServer::trickle(QTcpSocket* socket, std::string body, std::size_t piece, int pauseMs) {
    if (body.empty()) return socket->disconnectFromHost();
    Send(socket, body.substr(0, piece));
    // min keeps substr within range when the last piece is shorter than `piece`.
    QTimer::singleShot(pauseMs, socket, [this, socket, rest = body.substr(std::min(piece, body.size())), piece, pauseMs] {
        trickle(socket, rest, piece, pauseMs);
    });
}

// Copies the current default, adds the fixture certificate as a trusted authority and installs the
// copy. Sockets created afterward take this default. The destructor puts the saved copy back.
TrustedTestCertificate::TrustedTestCertificate() : saved_(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = saved_;
    trusting.addCaCertificates(QString::fromStdString(Fixture("tls-self-signed.pem").string()));
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedTestCertificate::~TrustedTestCertificate() { QSslConfiguration::setDefaultConfiguration(saved_); }

// Lets the system pick a free port, then closes the listener so nothing listens there.
int ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// Probes once per process and keeps the answer in a static: it listens on a free loopback port,
// then connects to that port within five seconds. waitForConnected blocks, so no event loop is
// needed.
std::optional<std::string> LoopbackUnavailable() {
    static const std::optional<std::string> reason = []() -> std::optional<std::string> {
        QTcpServer listener;
        if (!listener.listen(QHostAddress::LocalHost, 0))
            return "No loopback network: cannot listen on 127.0.0.1: " + listener.errorString().toStdString();
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        if (!probe.waitForConnected(5000))
            return "No loopback network: cannot connect to 127.0.0.1: " + probe.errorString().toStdString();
        return std::nullopt;
    }();
    return reason;
}

}  // namespace testsupport

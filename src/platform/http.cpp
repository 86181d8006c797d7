#include "platform/http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>

#include "platform/qtext.h"

namespace plat {

namespace {

// A body announced larger than the room left would only fill the disk before it failed.
void RequireRoom(const std::string& localFile, std::int64_t length) {
    std::error_code ec;
    const std::filesystem::space_info room =
        std::filesystem::space(std::filesystem::absolute(localFile).parent_path(), ec);
    if (!ec && length > 0 && static_cast<std::uintmax_t>(length) > room.available)
        throw IoError(localFile, "Not enough disk space for the " + std::to_string(length) + " bytes announced");
}

bool Mentions(const QString& text, std::initializer_list<const char*> words) {
    const auto said = [&](const char* w) { return text.contains(w, Qt::CaseInsensitive); };
    return std::any_of(words.begin(), words.end(), said);
}

// A refused secure connection in the operator's words, for the server that refused: after a redirect
// that is not the one first asked.
std::string HandshakeRefusal(const QUrl& url, const std::vector<int>& certificateErrors, const QString& library) {
    const std::string server = fromQ(url.host()) + (url.port() >= 0 ? ":" + std::to_string(url.port()) : "");
    const auto only = [&](QSslError::SslError e) {
        return certificateErrors.size() == 1 && certificateErrors.front() == int(e);
    };
    const std::string certificate = "The certificate of the server " + server;
    if (only(QSslError::HostNameMismatch)) return certificate + " is made out for another server";
    if (only(QSslError::CertificateExpired)) return certificate + " has expired";
    // Refusals for a key too small or a weak digest reach Qt as certificate errors it has no name for.
    const bool unnamed = !certificateErrors.empty() &&
                         std::all_of(certificateErrors.begin(), certificateErrors.end(),
                                     [](int e) { return e == int(QSslError::UnspecifiedError); });
    if (unnamed || Mentions(library, {"key too small", "too weak"}))
        return certificate + " is too weak to be trusted";
    if (!certificateErrors.empty()) return certificate + " is not trusted";
    if (Mentions(library, {"unsupported protocol", "no protocols available", "protocol version"}))
        return "The server " + server + " offers only an outdated protocol, which is not safe to use";
    return "The secure connection to the server " + server + " failed (" + fromQ(library) + ")";
}

}  // namespace

HttpClient::HttpClient() : manager_(new QNetworkAccessManager) {}

HttpClient::~HttpClient() { delete manager_; }

QNetworkRequest HttpClient::request(const std::string& url) const {
    QNetworkRequest req(QUrl(toQ(url)));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     AllowRedirect ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    // Bytes on the wire are the bytes in the file, so a Content-Length matches what is counted.
    req.setRawHeader("Accept-Encoding", "identity");
    return req;
}

void HttpClient::await(QNetworkReply* reply, const std::function<void()>& onData) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    const std::string host = fromQ(reply->url().host());
    std::string timeoutMessage;
    std::exception_ptr failure;
    bool timedOut = false;

    const auto arm = [&](int ms, const std::string& message) {
        timeoutMessage = message;
        timer.start(ms);
    };
    const auto connecting = [&] { arm(ConnectTimeout, "Timed out connecting to " + host); };
    const auto waiting = [&] { arm(IOTimeout, "Timed out waiting for data from " + host); };

    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &loop, connecting);
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, waiting);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, waiting);
    // onData lets window events run, and more data may come meanwhile: it is read once onData is
    // back, not by a nested call, which would hold every chunk read on the way.
    bool reading = false;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        waiting();
        if (reading) return;
        reading = true;
        try {
            while (!failure && reply->bytesAvailable() > 0) onData();
        } catch (...) {
            failure = std::current_exception();
            reply->abort();
        }
        reading = false;
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    certificateErrors_.clear();
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop, [this](const QList<QSslError>& errors) {
        for (const QSslError& e : errors) certificateErrors_.push_back(int(e.error()));
    });

    connecting();
    if (!reply->isFinished()) loop.exec();
    timer.stop();
    keepResponse(reply);
    if (failure) std::rethrow_exception(failure);
    if (timedOut) throw HttpError(timeoutMessage);
}

void HttpClient::keepResponse(QNetworkReply* reply) {
    status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    headers_.clear();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        headers_.push_back(name.toStdString() + ": " + value.toStdString());
}

std::string HttpClient::failure(QNetworkReply* reply) const {
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return HandshakeRefusal(reply->url(), certificateErrors_, reply->errorString());
    return fromQ(reply->errorString());
}

void HttpClient::Head(const std::string& url) {
    std::unique_ptr<QNetworkReply> reply(manager_->head(request(url)));
    await(reply.get(), [&] { reply->readAll(); });
    // A redirect's own status is no answer when the connection to its target failed.
    const bool connectionFailed = reply->error() != QNetworkReply::NoError &&
                                  (status_ == 0 || reply->error() < QNetworkReply::ProxyConnectionRefusedError);
    if (connectionFailed) throw HttpError(failure(reply.get()));
}

void HttpClient::Get(const std::string& url, const std::string& localFile) {
    // The body goes to a temporary file beside the target and replaces it only once whole.
    // Unbuffered: each write reaches the disk at once and fails with the system's own reason.
    QSaveFile file(toQ(localFile));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw IoError(localFile, fromQ(file.errorString()));
    const auto cannotWrite = [&] {
        return IoError(localFile, "Cannot write the download (" + fromQ(file.errorString()) + ")");
    };
    // A short write at the limit of the disk comes without a reason; writing the rest gives it.
    const auto writeAll = [&](const QByteArray& chunk) {
        for (qint64 done = 0; done < chunk.size();) {
            const qint64 n = file.write(chunk.constData() + done, chunk.size() - done);
            if (n <= 0) throw cannotWrite();
            done += n;
        }
    };

    std::unique_ptr<QNetworkReply> reply(manager_->get(request(url)));
    // The connection waits while this much is unread, whatever the link's speed.
    reply->setReadBufferSize(ReadAhead);
    std::int64_t received = 0;
    // The length announced with the body. After a redirect Qt can keep the redirect's own header and
    // join the final answer's to it ("0, 7"): the last value is the body's.
    const auto announced = [&]() -> std::optional<std::int64_t> {
        const QByteArray values = reply->rawHeader("Content-Length");
        bool ok = false;
        const qlonglong length = values.split(',').last().trimmed().toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(length) : std::nullopt;
    };
    await(reply.get(), [&] {
        const QByteArray chunk = reply->readAll();
        // The body of an error page or a redirect is not the file.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return;
        if (received == 0) RequireRoom(localFile, announced().value_or(0));
        writeAll(chunk);
        received += chunk.size();
        if (OnDataReceived) OnDataReceived(announced().value_or(-1), received);
    });
    // A connection closed early is at times taken for the end of the body and at times reported
    // without saying how much came: either way the operator learns how far it got. Without a length
    // of its own the body ends wherever the server closed, so the length announced before decides.
    const std::optional<std::int64_t> own = announced();
    const std::int64_t expected = own.value_or(ExpectedLength);
    const bool cutShort = own ? *own != received : received < ExpectedLength;
    const auto error = reply->error();
    if (status_ == 200 && cutShort &&
        (error == QNetworkReply::NoError || error == QNetworkReply::RemoteHostClosedError))
        throw HttpError("Connection closed after " + std::to_string(received) + " of " + std::to_string(expected) +
                        " bytes");
    if (error != QNetworkReply::NoError) throw HttpError(failure(reply.get()));
    if (status_ != 200) throw HttpError("Unexpected response status " + std::to_string(status_) + " from " + url);
    if (!file.commit()) throw cannotWrite();
}

}  // namespace plat

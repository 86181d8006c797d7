#pragma once
// An HTTP(S) client for one request at a time. A request blocks its caller while the windows keep
// being painted: it runs a local event loop in the user-interface thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace plat {

// A request that failed: no connection, a time-out, an unexpected status, a broken transfer.
class HttpError : public Error {
public:
    using Error::Error;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Most body bytes a GET holds in memory before they are written to the file.
    static constexpr std::int64_t ReadAhead = 256 * 1024;

    bool AllowRedirect = false;
    // Longest wait, in milliseconds, for a connection to be made.
    int ConnectTimeout = 10000;
    // Longest wait, in milliseconds, for a single read or write on the connection.
    int IOTimeout = 10000;
    // The size announced for the body beforehand (by a HEAD answer), 0 when none was: a GET whose
    // answer announces no length of its own fails when less than this arrives.
    std::int64_t ExpectedLength = 0;
    // Called each time body data of a GET arrives: the response's Content-Length (-1 when it has
    // none) and the number of body bytes received so far.
    std::function<void(std::int64_t ContentLength, std::int64_t CurrentPos)> OnDataReceived;

    // Sends a HEAD request. Every answer is accepted, 4xx and 5xx included; only a request that
    // gets no answer fails.
    void Head(const std::string& url);
    // Fetches url into localFile, which is replaced only when the whole body has arrived with
    // status 200; on any failure an existing file stays as it was and no partial file is left. A body
    // announced larger than the disk's free room, or one the disk cannot take, raises IoError.
    void Get(const std::string& url, const std::string& localFile);

    // Of the last response (after redirects): its status (0 when none came) and its header lines
    // as "Name: value", in the order they came.
    int ResponseStatusCode() const { return status_; }
    const std::vector<std::string>& ResponseHeaders() const { return headers_; }

private:
    QNetworkRequest request(const std::string& url) const;
    // Runs the reply to its end in a local event loop, feeding arriving data to onData, which reads
    // it, and keeping the response; raises HttpError on a time-out and passes on what onData raises.
    // Any other failure stays in the reply for the caller to judge.
    void await(QNetworkReply* reply, const std::function<void()>& onData);
    void keepResponse(QNetworkReply* reply);
    // The reply's failure as the operator should read it.
    std::string failure(QNetworkReply* reply) const;

    QNetworkAccessManager* manager_;
    int status_ = 0;
    std::vector<std::string> headers_;
    // What was wrong with the certificate of the last request's server (QSslError codes).
    std::vector<int> certificateErrors_;
};

}  // namespace plat

/*
 * Downloads a queue of URLs into local files one after another, showing file and byte progress and
 * a status log. AddDownload queues a URL unless its local file is queued already; activation runs
 * the queue, then empties it, sets Finished and closes. Each file's size comes from a HEAD request
 * before the GET, and errors are logged and collected in Failures rather than raised.
 */
#include "fcc/dlsequencial.h"

#include <QLocale>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <exception>

#include "base/utils.h"
#include "platform/http.h"
#include "platform/qtext.h"

Tdlfrm* dlfrm = nullptr;

namespace {

// Value formatted with at most two decimals, without trailing zeros.
std::string TwoDecimals(double value) {
    // Works in whole hundredths: 1.5 gives 150, so "1" and, from 100 + 50, the decimals "50",
    // trimmed to "5"; the added 100 keeps a leading zero, so 1.05 gives "05", and 2.0 gives just
    // "2".
    const auto hundredths = std::llround(value * 100);
    std::string text = std::to_string(hundredths / 100);
    std::string decimals = std::to_string(100 + hundredths % 100).substr(1);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    if (!decimals.empty()) text += plat::fromQ(QLocale::system().decimalPoint()) + decimals;
    return text;
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string FormatByteSize(std::int64_t Bytes) {
    constexpr double KB = 1024.0;
    const auto b = static_cast<double>(Bytes);
    // Each unit is 1024 of the one below: 1536 bytes gives 1.5 KB, 1048576 gives 1 MB, and 1024 TB
    // or more gives an empty string.
    if (b < KB) return std::to_string(Bytes) + " B";
    if (b < KB * KB) return TwoDecimals(b / KB) + " KB";
    if (b < KB * KB * KB) return TwoDecimals(b / (KB * KB)) + " MB";
    if (b < KB * KB * KB * KB) return TwoDecimals(b / (KB * KB * KB)) + "GB";
    if (b < KB * KB * KB * KB * KB) return TwoDecimals(b / (KB * KB * KB * KB)) + " TB";
    return {};
}

Tdlfrm::Tdlfrm() : Form("File Downloads", 700, 400) {
    HideBorderIcons();
    lblTop = new QLabel("File:", this);
    lblTop->setGeometry(16, 12, 668, 22);
    lblDownloads = new QLabel("0 of 0", this);
    lblDownloads->setGeometry(16, 40, 668, 22);
    pbDownloads = new QProgressBar(this);
    pbDownloads->setGeometry(16, 64, 668, 22);
    pbDownloads->setRange(0, 1);
    pbDownloads->setValue(0);
    lblBytes = new QLabel("0B of 0B", this);
    lblBytes->setGeometry(16, 96, 668, 22);
    pbBytes = new QProgressBar(this);
    pbBytes->setGeometry(16, 120, 668, 22);
    pbBytes->setRange(0, 100);
    pbBytes->setValue(0);
    Label1 = new QLabel("Status", this);
    Label1->setGeometry(16, 154, 668, 22);
    slog = new QPlainTextEdit(this);
    slog->setGeometry(16, 178, 668, 206);
    slog->setReadOnly(true);
}

void Tdlfrm::FormCreate() {
    TotalBytes = 0;
    Finished = false;
}

void Tdlfrm::AddDownload(const std::string& Url, const std::string& LocalFile) {
    const bool queued = std::any_of(Downloads.begin(), Downloads.end(),
                                    [&](const TDownload& d) { return d.LocalFile == LocalFile; });
    // Duplicates are recognised by local file alone, so a second URL for the same file is dropped.
    if (queued) return;
    Downloads.push_back({Url, LocalFile});
    // A new entry clears Finished so the next activation runs the queue instead of just closing.
    Finished = false;
}

void Tdlfrm::FormActivate() {
    // Activations arriving while the run processes window events return at once.
    if (running_) return;
    if (Finished) return Close();
    running_ = true;
    Failures.clear();
    QThread::msleep(300);
    const plat::CommandHold hold({this});
    plat::ProcessMessages();
    RunQueue();
    Finished = true;
    // The queue is emptied after every run, failed entries included; Failures keeps their messages
    // until the next run.
    Downloads.clear();
    running_ = false;
    Close();
}

void Tdlfrm::RunQueue() {
    const int n = static_cast<int>(Downloads.size());
    pbDownloads->setRange(0, std::max(n, 1));
    pbDownloads->setValue(0);
    try {
        for (int i = 0; i < n; ++i) {
            lblTop->setText(plat::toQ("File: " + Downloads[static_cast<std::size_t>(i)].LocalFile));
            lblDownloads->setText(QString("%1 of %2").arg(i + 1).arg(n));
            plat::ProcessMessages();
            DownloadOne(i);
            pbDownloads->setValue(i + 1);
            plat::ProcessMessages();
        }
    } catch (const std::exception& e) {
        // Such an error ends the queue: the files not yet fetched fail with it.
        const std::size_t done = static_cast<std::size_t>(pbDownloads->value());
        for (std::size_t i = done; i < Downloads.size(); ++i) Fail(Downloads[i].Url, e.what());
    }
}

void Tdlfrm::Fail(const std::string& Url, const std::string& Why) {
    Failures.push_back(Url + ": " + Why);
    LogLine("Error: " + Failures.back());
}

void Tdlfrm::DownloadOne(int Index) {
    if (Finished || Index < 0 || Index >= static_cast<int>(Downloads.size())) return;
    // A copy: window events run during the requests.
    const TDownload d = Downloads[static_cast<std::size_t>(Index)];
    plat::HttpClient client;
    client.AllowRedirect = true;
    client.ConnectTimeout = Timeout;
    client.IOTimeout = Timeout;
    pbBytes->setValue(0);
    try {
        lblBytes->setText("Determining size...");
        plat::ProcessMessages();
        client.Head(d.Url);
        ReadTotalBytes(client.ResponseHeaders());
        // The length from the HEAD answer, 0 when it had none, is passed on as the expected
        // length.
        client.ExpectedLength = TotalBytes;
        QThread::msleep(500);
        plat::ProcessMessages();
        client.OnDataReceived = [this](std::int64_t length, std::int64_t pos) { DataReceived(length, pos); };
        client.Get(d.Url, d.LocalFile);
    } catch (const std::exception& e) {
        if (client.ResponseStatusCode() > 399) LogLine("Status: " + std::to_string(client.ResponseStatusCode()));
        Fail(d.Url, e.what());
    }
}

void Tdlfrm::ReadTotalBytes(const std::vector<std::string>& headers) {
    TotalBytes = 0;
    for (const std::string& line : headers) {
        const auto colon = line.find(':');
        // Header names match regardless of case and surrounding blanks; the last Content-Length
        // wins, and 0 stays when there is none.
        if (colon != std::string::npos && Lower(Trim(line.substr(0, colon))) == "content-length")
            TotalBytes = TextToInt64(Trim(line.substr(colon + 1)));
    }
}

void Tdlfrm::DataReceived(std::int64_t ContentLength, std::int64_t CurrentPos) {
    (void)ContentLength;
    // Without an expected size the share is unknown: the bar stays empty.
    if (TotalBytes > 0) {
        // Rounded and clamped to 0..100: 3 MB received of 4 MB sets 75, and a position past the
        // expected size shows 100.
        const double percent = std::nearbyint(static_cast<double>(CurrentPos) * 100.0 / static_cast<double>(TotalBytes));
        pbBytes->setValue(static_cast<int>(std::clamp(percent, 0.0, 100.0)));
    }
    // Shown even when the total is unknown, which then reads "0 B".
    lblBytes->setText(plat::toQ(FormatByteSize(CurrentPos) + " of " + FormatByteSize(TotalBytes)));
    plat::ProcessMessages();
}

void Tdlfrm::LogLine(const std::string& S) {
    slog->appendPlainText(plat::toQ(S));
    plat::ProcessMessages();
}

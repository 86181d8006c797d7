#pragma once
// The "File Downloads" window: fetches a queue of files one after the other while the operator
// watches, writes every failure to its status list, and closes itself when the queue is done.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/form.h"

struct TDownload {
    std::string Url;
    std::string LocalFile;
};

// A byte count as a short text: "512 B", "1.5 KB", "120.25 MB", "2GB", "1 TB".
std::string FormatByteSize(std::int64_t Bytes);

class Tdlfrm : public plat::Form {
    Q_OBJECT
public:
    Tdlfrm();

    QLabel* lblTop;
    QLabel* lblDownloads;
    QProgressBar* pbDownloads;
    QLabel* lblBytes;
    QProgressBar* pbBytes;
    QLabel* Label1;
    QPlainTextEdit* slog;

    std::vector<TDownload> Downloads;
    // What failed in the last run, one "address: reason" each; empty when every file arrived.
    std::vector<std::string> Failures;
    std::int64_t TotalBytes = 0;
    bool Finished = false;
    // Connection and read time-out of every request, in milliseconds; tests shorten it.
    int Timeout = 10000;

    void FormCreate() override;
    // Showing the window runs the queue.
    void FormActivate() override;

    void AddDownload(const std::string& Url, const std::string& LocalFile);
    void DownloadOne(int Index);
    void DataReceived(std::int64_t ContentLength, std::int64_t CurrentPos);
    void LogLine(const std::string& S);

private:
    // Logs and keeps the failure of one address.
    void Fail(const std::string& Url, const std::string& Why);
    void RunQueue();
    // The expected size from the "content-length" lines of a HEAD answer; 0 without one.
    void ReadTotalBytes(const std::vector<std::string>& headers);

    // The queue runs inside the activation and lets events run, so the window may be activated
    // again meanwhile; that must not start the queue a second time.
    bool running_ = false;
};

extern Tdlfrm* dlfrm;

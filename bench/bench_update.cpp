// A national Full update through the program's windows, as the operator runs it: the complete amateur
// archive downloaded from a local server, unpacked, and its 1.6 million licensees imported over a
// table that holds as many. It runs in a process of its own, so that peak_rss_MB is the whole
// program's peak for this work and nothing else's; longest_unpainted_ms is the longest the windows
// waited for their events from the end of the download on.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/forms.h"
#include "base/globals.h"
#include "core/data.h"
#include "fcc/dlpath.h"
#include "fcc/dlsequencial.h"
#include "fcc/fccdb.h"
#include "platform/messages.h"
#include "ulsgen.h"

namespace {

namespace fs = std::filesystem;

const char* const ArchivePath = "/download/pub/uls/complete/l_amat.zip";
const char* const ReportVariable = "CORVANE_BENCH_UPDATE_REPORT";

fs::path Work() { return fs::temp_directory_path() / "corvane-bench-update"; }

// Serves one file at one path to HEAD and GET, straight from the disk, in a thread of its own: as
// fast as the machine can send.
class FileServer {
public:
    FileServer(std::string path, std::string file) : path_(std::move(path)), file_(std::move(file)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&at), size);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FileServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client >= 0) answer(client);
        }
    }

    void answer(int client) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(client, buf, sizeof buf);
            if (n <= 0) return void(::close(client));
            request.append(buf, std::size_t(n));
        }
        const bool head = request.starts_with("HEAD ");
        const bool found = request.find(" " + path_ + " ") != std::string::npos;
        const int fd = found ? ::open(file_.c_str(), O_RDONLY) : -1;
        struct stat st {};
        if (fd >= 0) ::fstat(fd, &st);
        const std::string reply = fd >= 0 ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(st.st_size) +
                                                "\r\nConnection: close\r\n\r\n"
                                          : std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        if (::write(client, reply.data(), reply.size()) == ssize_t(reply.size()) && fd >= 0 && !head)
            for (off_t at = 0; at < st.st_size && !stop_;)
                if (::sendfile(client, fd, &at, std::size_t(st.st_size - at)) <= 0) break;
        if (fd >= 0) ::close(fd);
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }

    std::string path_, file_;
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class Sink : public plat::MessageSink {
public:
    void message(const std::string& text) override { said += text + "\n"; }
    void error(const std::string& text) override { said += "Error: " + text + "\n"; }
    std::string said;
};

// The program's side, in the process of its own: the windows made as at start, the fcc.db of a
// national table, the download folder set, then "Download and update" for a Full HAM update.
void RunUpdate(const std::string& report) {
    const std::string archive = bench::NationalUlsFolder() + "l_amat.zip";
    bench::StartQt();
    fs::remove_all(Work());
    fs::create_directories(Work() / "prog");
    fs::create_directories(Work() / "data");
    pathsep = "/";
    progdir = (Work() / "prog").string() + "/";
    datadir = (Work() / "data").string() + "/";
    for (const char* t : {"net.db1", "fcc.db1"})
        fs::copy_file(fs::path(CORVANE_TEMPLATE_DIR) / t, progdir + t);
    fs::copy_file(fs::path(bench::DataFolderWith(bench::NationalRows)) / "fcc.db", datadir + "fcc.db");
    Sink sink;
    plat::SetMessageSink(&sink);
    CreateForms({});
    cfg.dldir.set((Work() / "download").string() + "/");
    EnsureFoldersAndSaveConfig();
    FileServer server(ArchivePath, archive);
    fccfrm->ulshost = server.address();
    gmrsmode = false;
    fccfrm->Show();
    fccfrm->dlbox->setItemIndex(1);
    fccfrm->areagrp->setItemIndex(0);

    QElapsedTimer clock, sinceEvents;
    qint64 longestGap = 0;
    bool downloading = false, downloaded = false;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        // From the end of the downloads on: the unpacking and the import. (The downloader itself
        // waits half a second between a file's size and its body.)
        const qint64 gap = sinceEvents.restart();
        downloading = downloading || dlfrm->isVisible();
        downloaded = downloading && !dlfrm->isVisible();
        if (downloaded) longestGap = std::max(longestGap, gap);
        if (QApplication::activeModalWidget() == pathfrm) pathfrm->okbtn->click();
    });
    clock.start();
    sinceEvents.start();
    hand.start(10);
    fccfrm->dlbtn->click();
    hand.stop();
    longestGap = std::max(longestGap, sinceEvents.elapsed());
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const int rows = dm->hen.recordCount();
    DestroyForms();
    plat::SetMessageSink(nullptr);
    std::ofstream(report) << seconds << ' ' << longestGap << ' ' << rows << ' ' << bench::PeakKiB() << '\n' << sink.said;
}

void BM_NationalFullUpdate(benchmark::State& state) {
    if (const char* report = std::getenv(ReportVariable)) {
        for (auto _ : state) RunUpdate(report);
        return;
    }
    // Made here, not in the measured process.
    bench::NationalUlsFolder();
    bench::DataFolderWith(bench::NationalRows);
    const std::string report = (fs::temp_directory_path() / "corvane-bench-update-report").string();
    for (auto _ : state) {
        fs::remove(report);
        const bool ran = bench::RunAlone("^BM_NationalFullUpdate/", ReportVariable, report);
        double seconds = 0;
        qint64 gap = 0;
        int rows = 0;
        long peak = 0;
        std::ifstream in(report);
        in >> seconds >> gap >> rows >> peak;
        const std::string said((std::istreambuf_iterator<char>(in >> std::ws)), {});
        state.SetIterationTime(seconds);
        state.counters["peak_rss_MB"] = double(peak) / 1024.0;
        state.counters["longest_unpainted_ms"] = double(gap);
        if (!ran) state.SkipWithError("the measured process failed");
        else if (rows != int(bench::NationalRows) || said.find("Processed  1600000 records") != 0)
            state.SkipWithError(("the update went wrong: " + said).c_str());
    }
}
BENCHMARK(BM_NationalFullUpdate)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace

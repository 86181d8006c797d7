/*
 * Runs a private cupsd. The constructor builds a folder tree under a TempDir and writes a backend
 * script that stores each job in out/. It writes two configuration files that point every path
 * there, then starts cupsd in the foreground and waits until its Unix socket accepts a connection.
 * It then points CUPS_SERVER and this thread's CUPS client at that socket and reloads the platform
 * printer list; the destructor restores both before stopping cupsd. AddQueue and Admin use the
 * CUPS command-line tools, while Jobs, Documents and PageSizes read back what the server received.
 */
#include "support/printserver.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <stdexcept>

#include "platform/printer.h"

namespace testsupport {

namespace {

// Where distributions put the scheduler, its admin tools and its helper programs.
std::string FindTool(const std::string& name) {
    // The user's PATH comes first, then the sbin folders where cupsd and lpadmin usually live,
    // which PATH may lack.
    QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QString::fromStdString(name), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    return found.toStdString();
}

// The folder holding daemon/cups-exec is the system's helper folder. Only its daemon folder is
// linked into the private bin, so backend/ there holds nothing but keep.
std::string SystemServerBin() {
    for (const char* dir : {"/usr/lib/cups", "/usr/libexec/cups", "/usr/local/lib/cups"})
        if (fs::exists(fs::path(dir) / "daemon" / "cups-exec")) return dir;
    return {};
}

const char* const DataDir = "/usr/share/cups";

// Keeps each document in the folder its device URI names, as <queue>-<job>.pdf, written whole or
// not at all. With no arguments CUPS asks what devices it finds: none.
const char* const KeepBackend = R"sh(#!/bin/sh
[ $# -eq 0 ] && exit 0
out="${DEVICE_URI#keep:}/$PRINTER-$(printf %06d "$1")"
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$out.part" && mv "$out.part" "$out.pdf"
)sh";

// A printer description offering A4 and Letter with `paper` as the default, taking PDF as it is.
std::string Ppd(const std::string& paper) {
    // The cupsFilter line hands PDF straight to the backend, so the saved file is the PDF the
    // application sent. Only the default page size, region, imageable area and dimension vary with
    // `paper`.
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"KEEP.PPD\"\n"
           "*Manufacturer: \"Test\"\n*Product: \"(Keep)\"\n*ModelName: \"Keep " + paper + "\"\n"
           "*ShortNickName: \"Keep " + paper + "\"\n*NickName: \"Keep " + paper + "\"\n"
           "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
           "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
           "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
           "*cupsFilter: \"application/pdf 0 -\"\n"
           "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: " + paper + "\n"
           "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
           "*DefaultPageRegion: " + paper + "\n"
           "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
           "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: " + paper + "\n"
           "*ImageableArea Letter/US Letter: \"18 18 594 774\"\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
           "*DefaultPaperDimension: " + paper + "\n"
           "*PaperDimension Letter/US Letter: \"612 792\"\n*PaperDimension A4/A4: \"595 842\"\n";
}

// Waits for `done`, a few seconds at most, without timing anything.
template <class F>
bool WaitFor(F&& done) {
    // 600 polls 50 ms apart bound the wait at about 30 s. One more check afterward lets a
    // condition met at the last moment still count.
    for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        QThread::msleep(50);
    }
    return done();
}

}  // namespace

// Checks in the order the constructor needs things, and the first missing piece supplies the
// message, so a test can skip with a reason.
std::string PrintServer::Missing() {
    if (FindTool("cupsd").empty()) return "no CUPS scheduler (cupsd) on this machine";
    for (const char* tool : {"lpadmin", "cupsreject", "cupsaccept", "cupsdisable"})
        if (FindTool(tool).empty()) return std::string("no CUPS tool ") + tool + " on this machine";
    if (SystemServerBin().empty()) return "no CUPS helper programs (cups-exec) on this machine";
    if (!fs::exists(fs::path(DataDir) / "mime" / "mime.types")) return "no CUPS data folder on this machine";
    return {};
}

PrintServer::PrintServer() {
    // Repeats the Missing check, so a test that did not skip fails with the reason rather than a
    // cupsd error.
    if (const std::string why = Missing(); !why.empty()) throw std::runtime_error(why);
    const fs::path root = dir_.path();
    for (const char* sub : {"spool/tmp", "cache", "state", "log", "out", "bin/backend", "bin/filter"})
        fs::create_directories(root / sub);
    fs::create_directory_symlink(fs::path(SystemServerBin()) / "daemon", root / "bin" / "daemon");
    WriteFile(root / "bin" / "backend" / "keep", KeepBackend);
    // A backend only the owner may run is run as the owner; CUPS refuses one others may change.
    fs::permissions(root / "bin" / "backend" / "keep", fs::perms::owner_all, fs::perm_options::replace);
    // cupsd listens on this Unix socket only, so the server opens no network port.
    socket_ = (root / "cups.sock").string();

    const std::string r = root.string();
    // Every folder cupsd writes to lies inside the TempDir; only DataDir, the system's read-only
    // data such as mime.types, lies outside.
    WriteFile(root / "cups-files.conf",
              "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " + r + "/spool/tmp\n"
              "CacheDir " + r + "/cache\nStateDir " + r + "/state\nServerBin " + r + "/bin\n"
              "DataDir " + DataDir + "\nErrorLog " + r + "/log/error_log\nAccessLog " + r +
              "/log/access_log\nPageLog " + r + "/log/page_log\n");
    // Access is open to every client, with no authentication and no hidden job or subscription
    // details. PreserveJobHistory keeps finished jobs, which Jobs counts.
    WriteFile(root / "cupsd.conf",
              "Listen " + socket_ + "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
              "LogLevel warn\nPreserveJobHistory Yes\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
              "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
              "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");

    cupsd_.setProgram(QString::fromStdString(FindTool("cupsd")));
    // -f keeps cupsd in the foreground so that QProcess owns it and can stop it; -c and -s name
    // the two files written above.
    cupsd_.setArguments({"-f", "-c", QString::fromStdString(r + "/cupsd.conf"), "-s",
                         QString::fromStdString(r + "/cups-files.conf")});
    cupsd_.setStandardOutputFile(QString::fromStdString(r + "/log/cupsd.out"));
    // Both streams go to one file, with stderr appended, and the start-failure message includes
    // that file.
    cupsd_.setStandardErrorFile(QString::fromStdString(r + "/log/cupsd.out"), QIODevice::Append);
    cupsd_.start();
    // The server is up only if cupsd started and its socket took a connection within the WaitFor
    // bound. If cupsd exits during the wait, polling ends early and the final state check turns
    // that into a failure.
    const bool up = cupsd_.waitForStarted(10000) && WaitFor([&] {
        if (cupsd_.state() != QProcess::Running) return true;
        http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 500, nullptr);
        if (http) httpClose(http);
        return http != nullptr;
    }) && cupsd_.state() == QProcess::Running;
    if (!up) {
        std::string log;
        for (const char* f : {"log/cupsd.out", "log/error_log"})
            if (fs::exists(root / f)) log += ReadFile(root / f);
        throw std::runtime_error("cupsd did not start: " + log);
    }

    // Saves the previous CUPS_SERVER so the destructor can restore it, or unset it when there was
    // none.
    if (const char* server = std::getenv("CUPS_SERVER")) {
        hadServer_ = true;
        savedServer_ = server;
    }
    // Tools started later, such as those run through Admin, inherit this variable.
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    // The client keeps the server it found first; this thread's is the one Qt prints through.
    cupsSetServer(socket_.c_str());
    // Reloads the platform printer list, which now comes from this server's queues.
    plat::Printer().UseSystemPrinters();
}

PrintServer::~PrintServer() {
    if (hadServer_)
        setenv("CUPS_SERVER", savedServer_.c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
    // nullptr returns this thread's CUPS client to its default server lookup, after CUPS_SERVER
    // has been restored.
    cupsSetServer(nullptr);
    plat::Printer().UseSystemPrinters();
    // Asks for a clean stop first, and kills cupsd only if it still runs ten seconds later.
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(10000)) {
        cupsd_.kill();
        cupsd_.waitForFinished(10000);
    }
}

// command[0] names the tool, found the same way as cupsd, and the rest are its arguments. Output
// and errors are merged, so a failure message carries what the tool printed. A timeout of 30 s, a
// crash or a non-zero exit throws.
void PrintServer::Admin(const std::vector<std::string>& command) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CUPS_SERVER is set in the child's environment from socket_ directly, whatever the process's
    // own variable holds.
    env.insert("CUPS_SERVER", QString::fromStdString(socket_));
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args;
    for (std::size_t i = 1; i < command.size(); ++i) args << QString::fromStdString(command[i]);
    tool.start(QString::fromStdString(FindTool(command.at(0))), args);
    const bool ran = tool.waitForFinished(30000);
    const std::string said = tool.readAll().toStdString();
    if (!ran || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw std::runtime_error(command[0] + " failed: " + said);
}

// The PPD is written beside the server's files. lpadmin -E creates the queue enabled and
// accepting, with a keep: device URI that the backend strips to find out/. Landscape is set by a
// second lpadmin call as the queue's default orientation.
void PrintServer::AddQueue(const std::string& name, const std::string& paper, bool landscape) {
    const fs::path ppd = dir_.path() / (name + ".ppd");
    WriteFile(ppd, Ppd(paper));
    Admin({"lpadmin", "-p", name, "-E", "-v", "keep:" + (dir_.path() / "out").string(), "-P", ppd.string()});
    if (landscape) Admin({"lpadmin", "-p", name, "-o", "orientation-requested-default=4"});
    queues_.push_back(name);
}

// Filters the platform list through queues_, so only queues added here appear, in the platform's
// order.
std::vector<std::string> PrintServer::Queues() const {
    std::vector<std::string> listed;
    for (const std::string& name : plat::Printer().Printers())
        if (std::find(queues_.begin(), queues_.end(), name) != queues_.end()) listed.push_back(name);
    return listed;
}

std::string PrintServer::User() { return cupsUser(); }

int PrintServer::Jobs(const std::string& queue) {
    cups_job_t* jobs = nullptr;
    // A 0 for "my jobs" asks for every user's jobs; a negative count from cupsGetJobs is reported
    // as 0.
    const int n = cupsGetJobs(&jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(n, jobs);
    return std::max(n, 0);
}

std::vector<std::string> PrintServer::Documents(const std::string& queue) {
    // A job still being written exists only as a .part file, so waiting for no active job before
    // listing out/ avoids reading partial documents.
    const bool finished = WaitFor([&] {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs(&jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(n, jobs);
        return n == 0;
    });
    if (!finished) throw std::runtime_error("the jobs of " + queue + " did not finish");
    std::vector<std::string> docs;
    for (const std::string& name : Listing(dir_.path() / "out"))
        if (name.starts_with(queue + "-") && name.ends_with(".pdf")) docs.push_back(ReadFile(dir_.path() / "out" / name));
    return docs;
}

std::vector<std::pair<int, int>> PrintServer::PageSizes(const std::string& pdf) {
    // Each /MediaBox array in the raw text counts as one entry, in file order. [0 0 595.28 841.89]
    // gives 595 by 842 after rounding the differences.
    static const std::regex box(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
    std::vector<std::pair<int, int>> sizes;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        double v[4] = {};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string number = m[i + 1].str();  // read without the locale's decimal point
            std::from_chars(number.data(), number.data() + number.size(), v[i]);
        }
        sizes.emplace_back(int(std::lround(v[2] - v[0])), int(std::lround(v[3] - v[1])));
    }
    return sizes;
}

// Home selects the first entry, then Down moves one at a time, at most count() times. A missing
// entry therefore ends on the last one, and the final assert reports it.
void PickInPrinterSetup(QWidget* dialog, const std::string& entry) {
    auto* printers = dialog->findChild<QComboBox*>("printers");
    ASSERT_NE(printers, nullptr);
    printers->setFocus();
    QTest::keyClick(printers, Qt::Key_Home);
    for (int i = 0; i < printers->count() && printers->currentText().toStdString() != entry; ++i)
        QTest::keyClick(printers, Qt::Key_Down);
    ASSERT_EQ(printers->currentText().toStdString(), entry);
}

}  // namespace testsupport

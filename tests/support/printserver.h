#pragma once
// A print server of the test's own: cupsd with its configuration, spool and socket in a temporary
// folder, and queues that keep every document they are sent as a file there. While one runs, the
// CUPS client of this thread talks to it alone, so the platform's printers are its queues and no
// job can reach a printer of the machine.
#include <QProcess>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "support/env.h"

namespace testsupport {

class PrintServer {
public:
    // Why this machine cannot run one (no cupsd, or no CUPS tools); empty when it can.
    static std::string Missing();

    // Starts cupsd; the platform's printer object then lists its queues.
    PrintServer();
    // Stops cupsd; the printer object goes back to the machine's printers.
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    // A queue accepting jobs whose default paper is `paper` ("A4" or "Letter"), portrait unless
    // `landscape`.
    void AddQueue(const std::string& name, const std::string& paper, bool landscape = false);
    // This server's queues in the order the platform's printer object lists them, without any
    // printer the machine's CUPS client may add that it discovers on the network.
    std::vector<std::string> Queues() const;
    // Runs a CUPS command line tool (lpadmin, cupsreject, cupsdisable, ...) on this server.
    void Admin(const std::vector<std::string>& command);
    // The user this process prints as.
    static std::string User();

    // Jobs the server took for the queue, whatever became of them.
    int Jobs(const std::string& queue);
    // The documents the queue was sent, in job order, once every job of it has finished.
    std::vector<std::string> Documents(const std::string& queue);

    // Width and height in points of each page of a PDF document.
    static std::vector<std::pair<int, int>> PageSizes(const std::string& pdf);

private:
    TempDir dir_;
    QProcess cupsd_;
    std::string socket_;
    std::vector<std::string> queues_;
    std::string savedServer_;
    bool hadServer_ = false;
};

// In the open printer set-up dialog, moves through its printer list with the arrow keys until `entry`
// is picked.
void PickInPrinterSetup(QWidget* dialog, const std::string& entry);

}  // namespace testsupport

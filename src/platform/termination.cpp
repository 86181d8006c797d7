#include "platform/termination.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/errors.h"
#include "platform/messages.h"

namespace plat {

namespace {

// The signal handler only writes a byte here; the event loop reads it and does the work.
int signalPipe[2] = {-1, -1};

extern "C" void NoteSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);  // a full pipe has a call pending
    errno = saved;
}

}  // namespace

void OnTerminationSignal(std::function<void()> handler) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Error(std::string("Cannot watch for the end of the session: ") + std::strerror(errno));
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        Guard(handler);
    });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &action, nullptr);
}

}  // namespace plat

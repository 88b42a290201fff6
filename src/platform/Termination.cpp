#include "Termination.h"

#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
bool requested = false; // set on the user-interface thread once a request was handled
}

bool terminationRequested()
{
    return requested;
}

void noteTerminationRequested()
{
    requested = true;
}

#ifdef Q_OS_UNIX
namespace {

int signalPipe[2] = {-1, -1}; // written by the signal handler, read on the user-interface thread

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

void onTerminationRequest(QObject *parent, std::function<void()> request)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return; // without the pipe the system's default handling stays
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [request = std::move(request)] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
        request();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}
#else
void onTerminationRequest(QObject *, std::function<void()>)
{
    // Windows ends a program through its windows' close messages, which the windows handle.
}
#endif

} // namespace platform

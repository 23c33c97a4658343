// Interrupt handling on POSIX: SIGINT, SIGTERM and SIGHUP remove the
// registered temporary files with unlink() and end with _exit().
#include <atomic>
#include <climits>
#include <csignal>

#include <time.h>
#include <unistd.h>

#include "interrupt.h"
#include "os_messages.h"
#include "temp_file_slots.h"

namespace {

TempFileSlots<char, PATH_MAX> slots;
std::atomic<bool> errorLineOpen{false};  // lock-free, so the handler may read it
std::atomic<bool> held{false};           // an InterruptHold lives
sigset_t heldSignals, maskBeforeHold;

extern "C" void OnInterrupt(int) {
    // On the thread that holds, the signals wait blocked; on another, the
    // handler waits for the hold to end.
    const timespec millisecond{0, 1000000};
    while (held) ::nanosleep(&millisecond, nullptr);
    const bool removed = slots.RemoveAll([](const char* path) { ::unlink(path); }) > 0;
    ssize_t written = errorLineOpen ? ::write(STDERR_FILENO, "\n", 1) : 0;
    if (removed)
        written = ::write(STDERR_FILENO, packer_os_msg::kInterrupted, sizeof packer_os_msg::kInterrupted - 1);
    else
        written =
            ::write(STDERR_FILENO, packer_os_msg::kInterruptedBefore, sizeof packer_os_msg::kInterruptedBefore - 1);
    (void)written;
    ::_exit(kInterruptedExit);
}

}  // namespace

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigfillset(&action.sa_mask);
    sigemptyset(&heldSignals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&heldSignals, signal);
    }
}

InterruptHold::InterruptHold() {
    ::pthread_sigmask(SIG_BLOCK, &heldSignals, &maskBeforeHold);
    held = true;
}

InterruptHold::~InterruptHold() {
    held = false;
    ::pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

int RegisterTempFile(const std::string& path) { return slots.Register(path.data(), path.size()); }

void UnregisterTempFile(int slot) { slots.Unregister(slot); }

void SetErrorLineOpen(bool open) { errorLineOpen = open; }

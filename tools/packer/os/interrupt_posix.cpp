// Interrupt handling on POSIX: SIGINT, SIGTERM and SIGHUP remove the
// registered temporary files with unlink() and end with _exit().
#include <climits>
#include <csignal>

#include <unistd.h>

#include "interrupt.h"
#include "os_messages.h"
#include "temp_file_slots.h"

namespace {

TempFileSlots<char, PATH_MAX> slots;

extern "C" void OnInterrupt(int) {
    slots.RemoveAll([](const char* path) { ::unlink(path); });
    const ssize_t written = ::write(STDERR_FILENO, packer_os_msg::kInterrupted, sizeof packer_os_msg::kInterrupted - 1);
    (void)written;
    ::_exit(kInterruptedExit);
}

}  // namespace

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigfillset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int RegisterTempFile(const std::string& path) { return slots.Register(path.data(), path.size()); }

void UnregisterTempFile(int slot) { slots.Unregister(slot); }

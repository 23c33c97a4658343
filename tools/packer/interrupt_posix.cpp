// Interrupt handling on POSIX: SIGINT, SIGTERM and SIGHUP remove the
// registered temporary files with unlink() and end with _exit().
#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include <atomic>

#include "interrupt.h"
#include "messages.h"

namespace {

constexpr int kSlots = 4;
char paths[kSlots][PATH_MAX];
std::atomic<bool> taken[kSlots];
std::atomic<bool> armed[kSlots];  // the path is complete and its file may exist
static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "the handler reads the flags");

extern "C" void OnInterrupt(int) {
    for (int i = 0; i < kSlots; ++i)
        if (armed[i].load()) ::unlink(paths[i]);
    const ssize_t written = ::write(STDERR_FILENO, packer_msg::kInterrupted, sizeof packer_msg::kInterrupted - 1);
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

int RegisterTempFile(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (!taken[i].compare_exchange_strong(expected, true)) continue;
        std::memcpy(paths[i], path.c_str(), path.size() + 1);
        armed[i].store(true);
        return i;
    }
    return -1;
}

void UnregisterTempFile(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    armed[slot].store(false);
    taken[slot].store(false);
}

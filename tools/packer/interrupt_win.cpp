// Interrupt handling on Windows: the console's control events (Ctrl-C,
// Ctrl-Break, closing the console, logging off, shutting down) arrive on a
// thread of their own, which removes the registered temporary files and
// ends the process. The files are open with FILE_SHARE_DELETE, so
// DeleteFileW succeeds while the writer holds them; they go when the
// process's handles close.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "interrupt.h"
#include "messages.h"
#include "text.h"

namespace {

constexpr int kSlots = 4;
constexpr std::size_t kPathUnits = 32768;
wchar_t paths[kSlots][kPathUnits];
std::atomic<bool> taken[kSlots];
std::atomic<bool> armed[kSlots];

BOOL WINAPI OnControl(DWORD) {
    for (int i = 0; i < kSlots; ++i)
        if (armed[i].load()) ::DeleteFileW(paths[i]);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), packer_msg::kInterrupted, DWORD(sizeof packer_msg::kInterrupted - 1),
                &written, nullptr);
    ::TerminateProcess(::GetCurrentProcess(), kInterruptedExit);
    return TRUE;
}

}  // namespace

void InstallInterruptHandlers() { ::SetConsoleCtrlHandler(OnControl, TRUE); }

int RegisterTempFile(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    if (wide.size() >= kPathUnits) return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (!taken[i].compare_exchange_strong(expected, true)) continue;
        std::memcpy(paths[i], wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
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

// Interrupt handling on Windows: the console's control events (Ctrl-C,
// Ctrl-Break, closing the console, logging off, shutting down) arrive on a
// thread of their own, which removes the registered temporary files and
// ends the process. The files are open with FILE_SHARE_DELETE, so
// DeleteFileW succeeds while the writer holds them; they go when the
// process's handles close.
#include <windows.h>

#include <atomic>

#include "interrupt.h"
#include "os_messages.h"
#include "temp_file_slots.h"
#include "text.h"

namespace {

TempFileSlots<wchar_t, 32768> slots;  // the longest path Windows takes, in UTF-16 units
std::atomic<bool> errorLineOpen{false};
std::atomic<bool> held{false};  // an InterruptHold lives

BOOL WINAPI OnControl(DWORD) {
    while (held) ::Sleep(1);
    const bool removed = slots.RemoveAll([](const wchar_t* path) { ::DeleteFileW(path); }) > 0;
    DWORD written = 0;
    if (errorLineOpen) ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), "\n", 1, &written, nullptr);
    if (removed)
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), packer_os_msg::kInterrupted,
                    DWORD(sizeof packer_os_msg::kInterrupted - 1), &written, nullptr);
    else
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), packer_os_msg::kInterruptedBefore,
                    DWORD(sizeof packer_os_msg::kInterruptedBefore - 1), &written, nullptr);
    ::TerminateProcess(::GetCurrentProcess(), kInterruptedExit);
    return TRUE;
}

}  // namespace

void InstallInterruptHandlers() { ::SetConsoleCtrlHandler(OnControl, TRUE); }

int RegisterTempFile(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    return slots.Register(wide.data(), wide.size());
}

void UnregisterTempFile(int slot) { slots.Unregister(slot); }

void SetErrorLineOpen(bool open) { errorLineOpen = open; }

InterruptHold::InterruptHold() { held = true; }

InterruptHold::~InterruptHold() { held = false; }

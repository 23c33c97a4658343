// Interrupt handling on Windows: the console's control events (Ctrl-C,
// Ctrl-Break, closing the console, logging off, shutting down) arrive on a
// thread of their own, which removes the registered temporary files and
// ends the process. The files are open with FILE_SHARE_DELETE, so
// DeleteFileW succeeds while the writer holds them; they go when the
// process's handles close.
#include <windows.h>

#include "interrupt.h"
#include "os_messages.h"
#include "temp_file_slots.h"
#include "text.h"

namespace {

TempFileSlots<wchar_t, 32768> slots;  // the longest path Windows takes, in UTF-16 units

BOOL WINAPI OnControl(DWORD) {
    slots.RemoveAll([](const wchar_t* path) { ::DeleteFileW(path); });
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), packer_os_msg::kInterrupted,
                DWORD(sizeof packer_os_msg::kInterrupted - 1), &written, nullptr);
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

// The system's reasons on Windows: FormatMessageW in English where the
// system has it, else in the neutral language, converted to UTF-8.
#include <windows.h>

#include <string>

#include "exceptions.h"
#include "os_error.h"
#include "os_messages.h"
#include "text.h"
#include "win_handles.h"

std::uint32_t LastOsError() { return ::GetLastError(); }

// Tries US English first, then the neutral language. A language for which the system has no text
// makes FormatMessageW return 0, so the loop moves on to the next one.
std::string OsErrorText(std::uint32_t code) {
    constexpr DWORD kFlags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    for (WORD language : {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)}) {
        wchar_t* text = nullptr;
        const DWORD n =
            ::FormatMessageW(kFlags, nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        // The buffer is handed to its owner before the checks below, so a `continue` leaves no
        // allocated buffer unowned.
        UniqueLocalMemory<wchar_t*> owner(text);
        if (n == 0 || !text) continue;
        std::wstring wide(text, n);
        // Trailing line breaks, spaces and periods are cut: "The system cannot find the file
        // specified.\r\n" becomes "The system cannot find the file specified".
        while (!wide.empty() &&
               (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' || wide.back() == L'.'))
            wide.pop_back();
        // A text made only of those characters counts as none, and the next language is tried.
        if (!wide.empty()) return WideToUtf8(wide);
    }
    // Neither language gave a text, so the number stands alone: code 1234 gives "Windows error
    // 1234".
    return FormatText(packer_os_msg::kWindowsError, std::to_string(code));
}

bool IsNotFoundError(std::uint32_t code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

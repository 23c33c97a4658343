// The application title from the executable's path.
#include <windows.h>

#include "app_title.h"
#include "text.h"

// The name after the last backslash, slash or colon is cut at its first dot, and every UTF-16 unit
// after the first is lower-cased in place: "a:b/INSTALL.tar.gz" gives "Install".
std::string TitleFromExePath(const std::wstring& exePath) {
    std::size_t start = exePath.find_last_of(L"\\/:");
    std::wstring name = exePath.substr(start == std::wstring::npos ? 0 : start + 1);
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1) ::CharLowerBuffW(&name[1], static_cast<DWORD>(name.size() - 1));
    return WideToUtf8(name);
}

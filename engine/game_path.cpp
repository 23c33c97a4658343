// Which registry values name a folder the updater may write into, and the
// executable's path in it. Checked on the text alone, before any file is
// opened: a value that is not an absolute folder would make the update
// write somewhere the user never chose (the current folder, a device).
// Percent signs are characters like any other: a folder may be named
// "50%off%", and a value whose "%VAR%" nobody expanded names a folder that
// does not exist, which the update reports as it reports any folder it
// cannot write into. A variable at the start ("%ProgramFiles%\...") is not
// absolute and is refused here.
#include "game_path.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:\..." or "C:/...".
bool IsDrivePath(const std::string& p) {
    return p.size() >= 3 && IsDriveLetter(p[0]) && p[1] == ':' && IsSeparator(p[2]);
}

// "\\server\share...": a server name that is not "." or "?" (those are the
// device namespaces) and a share name, both non-empty.
bool IsUncPath(const std::string& p) {
    if (p.size() < 5 || !IsSeparator(p[0]) || !IsSeparator(p[1])) return false;
    std::size_t serverEnd = 2;
    while (serverEnd < p.size() && !IsSeparator(p[serverEnd])) ++serverEnd;
    const std::string server = p.substr(2, serverEnd - 2);
    if (server.empty() || server == "." || server == "?" || serverEnd == p.size()) return false;
    std::size_t shareEnd = serverEnd + 1;
    while (shareEnd < p.size() && !IsSeparator(p[shareEnd])) ++shareEnd;
    return shareEnd > serverEnd + 1;
}

}  // namespace

std::string GameExecutablePath(const std::string& installDir) {
    if (!IsDrivePath(installDir) && !IsUncPath(installDir)) return {};
    const bool closed = IsSeparator(installDir.back());
    return installDir + (closed ? "" : "\\") + kGameExecutable;
}

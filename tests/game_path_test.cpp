// The executable's path from the folder the registry names: the separator
// added where the folder lacks one, and every value that names no absolute
// folder refused.
#include <gtest/gtest.h>

#include "game_path.h"

namespace {

TEST(GamePath, AbsoluteFoldersGetTheExecutableWithOneSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Games\\X\\", "C:\\Games\\X\\OVAK.EXE"},
        {"C:\\Games\\X", "C:\\Games\\X\\OVAK.EXE"},  // not beside the folder: no "C:\Games\XOVAK.EXE"
        {"c:/games/x/", "c:/games/x/OVAK.EXE"},
        {"D:/games/x", "D:/games/x\\OVAK.EXE"},
        {"C:\\", "C:\\OVAK.EXE"},
        {"C:\\ゲーム", "C:\\ゲーム\\OVAK.EXE"},
        {"C:\\100%\\", "C:\\100%\\OVAK.EXE"},  // one percent sign is only a character
        {"C:\\a%\\b%\\", "C:\\a%\\b%\\OVAK.EXE"},
        {"C:\\Games\\50%off%\\", "C:\\Games\\50%off%\\OVAK.EXE"},  // a real folder's name, not a variable
        {"C:\\%GAMES%\\X", "C:\\%GAMES%\\X\\OVAK.EXE"},            // absolute: a folder of that name, if any
        {"\\\\server\\share", "\\\\server\\share\\OVAK.EXE"},
        {"\\\\server\\share\\Games\\", "\\\\server\\share\\Games\\OVAK.EXE"},
        {"//server/share/games", "//server/share/games\\OVAK.EXE"},
    };
    for (const auto& [dir, path] : cases) EXPECT_EQ(GameExecutablePath(dir), path) << dir;
}

TEST(GamePath, ValuesThatNameNoAbsoluteFolderAreRefused) {
    const char* cases[] = {
        "",
        "Games\\X\\",           // relative to the current folder
        "\\Games\\X\\",         // relative to the current drive
        "C:",                   // the current folder of drive C:
        "C:Games",              // relative to it
        "%ProgramFiles%\\X\\",  // never expanded
        "\\\\.\\C:\\Games\\",   // device namespaces
        "\\\\?\\C:\\Games\\",
        "//./pipe/x",
        "\\??\\C:\\Games\\",
        "\\\\.\\pipe\\game",
        "\\\\server",  // a server without a share
        "\\\\server\\",
        "\\\\\\share\\",
        "1:\\Games\\",
    };
    for (const char* dir : cases) EXPECT_EQ(GameExecutablePath(dir), "") << dir;
}

}  // namespace

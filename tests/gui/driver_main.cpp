// The GUI test driver: a Windows program that starts SETUP.exe and checks,
// through Win32, what a person sees and does. Runs under Wine on a screen
// of known size (tests/gui/run-gui-test).
//
//   gui_driver --setup=PATH --payload=PATH [--stub=PATH --old-payload=PATH]
//              [--expect-main=LEFT,TOP] [--expect-notice=LEFT,TOP] [gtest flags]
//
// --stub and --old-payload are what the patch SETUP.exe tests make their
// files from; those tests fail without them.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "gui_env.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    GuiConfig& config = Config();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--setup=", 0) == 0) config.setupExe = ToWindowsPath(arg.substr(8));
        if (arg.rfind("--payload=", 0) == 0) config.payload = ToWindowsPath(arg.substr(10));
        if (arg.rfind("--stub=", 0) == 0) config.stub = ToWindowsPath(arg.substr(7));
        if (arg.rfind("--old-payload=", 0) == 0) config.oldPayload = ToWindowsPath(arg.substr(14));
        if (arg.rfind("--expect-main=", 0) == 0 &&
            std::sscanf(arg.c_str() + 14, "%ld,%ld", &config.expectedMain.x, &config.expectedMain.y) == 2)
            config.haveExpectedMain = true;
        else if (arg.rfind("--expect-notice=", 0) == 0 &&
                 std::sscanf(arg.c_str() + 16, "%ld,%ld", &config.expectedNotice.x, &config.expectedNotice.y) == 2)
            config.haveExpectedNotice = true;
    }
    if (config.setupExe.empty() || config.payload.empty()) {
        std::fprintf(
            stderr,
            "usage: gui_driver --setup=PATH --payload=PATH [--expect-main=LEFT,TOP] [--expect-notice=LEFT,TOP]\n");
        return 2;
    }
    std::printf("screen %dx%d\n", ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    // Where the requested face is missing, Wine substitutes by a table, as
    // Windows substitutes its own fonts: the IPA proportional gothic stands
    // in for the proportional gothic face the windows ask for.
    SubstituteJapaneseFace();
    return RUN_ALL_TESTS();
}

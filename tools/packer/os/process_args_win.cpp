// Arguments from the wide command line: the narrow argv is in the ANSI code
// page, which cannot hold every path.
#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "process_args.h"
#include "text.h"
#include "win_handles.h"

std::vector<std::string> ProcessArguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    UniqueLocalMemory<wchar_t**> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (wide) {
        for (int i = 1; i < count; ++i) args.push_back(WideToUtf8(wide.Get()[i]));
    }
    return args;
}

bool ErrorOutputIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
bool IsPlatformHelpSwitch(const std::string& arg) { return arg == "/?"; }

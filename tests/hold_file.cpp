// Test helper: holds a file open the way a running program holds its
// executable (reading, sharing reads only) until told to let go.
//
//   hold_file PATH READY-EVENT QUIT-EVENT
#include <windows.h>

#include "win_handles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    UniqueFile file(
        ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 3;
    UniqueKernelHandle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]));
    UniqueKernelHandle quit(::OpenEventW(SYNCHRONIZE, FALSE, argv[3]));
    if (!ready || !quit) return 4;
    ::SetEvent(ready.Get());
    // Bounded only so that a test that died cannot leave it for ever.
    ::WaitForSingleObject(quit.Get(), 10 * 60 * 1000);
    return 0;
}

// The updater's entry point: DLL search hardening, the single-instance
// guard, then the two forms and the message loop. Whatever escapes start-up
// or the loop, of any kind, is shown in the application's error box.
#include <windows.h>

#include "application.h"
#include "unit1.h"
#include "unit3.h"

namespace {

HANDLE setupMutex = nullptr;  // the single-instance guard, see wWinMain

// Restricts DLL loading to System32 before anything can load a DLL from
// the program's folder (a download folder may hold planted DLLs). Looked up
// at run time: Vista without its security update lacks the function.
void RestrictDllSearch() {
    using SetDirs = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto setDirs =
        kernel
            ? reinterpret_cast<SetDirs>(reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")))
            : nullptr;
    if (setDirs) setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RestrictDllSearch();
    ::SetLastError(0);
    // The single-instance guard. Its handle is deliberately in no owner and
    // never closed: the system closes it when the process ends, so the name
    // lives until then, while the windows are destroyed after this function
    // returns, and a copy started in that time is still turned away.
    setupMutex = ::CreateMutexW(nullptr, TRUE, L"ZOR_SETUP");
    if (::GetLastError() != 0) return 1;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->CreateForm(Form3);
        Application->Run();
    } catch (...) {
        ShowCurrentException();
    }
    ::ReleaseMutex(setupMutex);
    return 0;
}

// A hook DLL the GUI tests set on SETUP's main thread: when SETUP's main
// window is destroyed (after its entry point has returned, as the program
// ends), the thread signals "held" and waits until the test signals
// "release" (at most 20 s), so that the test can act in the time between
// the window's end and the process's end.
#include <windows.h>

extern "C" __declspec(dllexport) LRESULT CALLBACK HoldWhenMainWindowGoes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        wchar_t className[32] = {};
        if (message->message == WM_DESTROY && ::GetClassNameW(message->hwnd, className, 32) &&
            ::lstrcmpW(className, L"TForm1") == 0) {
            HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, L"UPDATER_TEST_HELD");
            HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, L"UPDATER_TEST_RELEASE");
            if (held && release) {
                ::SetEvent(held);
                ::WaitForSingleObject(release, 20000);
            }
            if (held) ::CloseHandle(held);
            if (release) ::CloseHandle(release);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

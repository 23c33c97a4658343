// Hook procedures the GUI tests set on SETUP's main thread (a DLL, so that
// Windows can load them into SETUP's process).
//
// HoldWhenMainWindowGoes (WH_CALLWNDPROC): when SETUP's main window is
// destroyed (after its entry point has returned, as the program ends), the
// thread signals "held" and waits until the test signals "release", so that
// the test can act in the time between the window's end and the process's
// end. The wait is bounded only so that a driver that died cannot hold
// SETUP for ever; it is far longer than any wait of the driver.
//
// SignalMarker (WH_GETMESSAGE): when the thread has taken the test's marker
// message from its queue and then come to rest, it signals "marked"
// (ui_probe.h, Settle).
#include <windows.h>

namespace {

// Opens the named event and signals it.
void Signal(const wchar_t* name) {
    HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (!event) return;
    ::SetEvent(event);
    ::CloseHandle(event);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK HoldWhenMainWindowGoes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        wchar_t className[32] = {};
        if (message->message == WM_DESTROY && ::GetClassNameW(message->hwnd, className, 32) &&
            ::lstrcmpW(className, L"TForm1") == 0) {
            HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, L"UPDATER_TEST_RELEASE");
            if (release) {
                Signal(L"UPDATER_TEST_HELD");
                ::WaitForSingleObject(release, 30 * 60 * 1000);
                ::CloseHandle(release);
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK SignalMarker(int code, WPARAM wParam, LPARAM lParam) {
    // The thread's timer started by the marker: its message is taken only
    // when nothing else waits for the thread (sent and posted messages, a
    // quit, input, painting), so it marks the thread at rest.
    static UINT_PTR restTimer = 0;
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG& message = *reinterpret_cast<const MSG*>(lParam);
        // Registered again each time: a guarded static would make the DLL
        // need the threads library, which SETUP's process does not have.
        if (message.message == ::RegisterWindowMessageW(L"UPDATER_TEST_MARKER")) {
            if (restTimer) ::KillTimer(nullptr, restTimer);
            restTimer = ::SetTimer(nullptr, 0, 0, nullptr);
        } else if (message.message == WM_TIMER && !message.hwnd && restTimer && message.wParam == restTimer) {
            ::KillTimer(nullptr, restTimer);
            restTimer = 0;
            Signal(L"UPDATER_TEST_MARKED");
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

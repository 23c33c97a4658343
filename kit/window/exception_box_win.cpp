// The error box: the message as the user sees it, the application title as
// caption, the stop icon. It needs nothing of the application object, so
// forms and controls can show it without depending on the application.
#include "exception_box.h"

#include <windows.h>

#include "app_text.h"
#include "app_title.h"
#include "message_box.h"

void ShowExceptionBox(const std::string& message) {
    ShowMessageBox(WithClosingPeriod(message), ApplicationTitle(), MB_OK | MB_ICONSTOP);
}

void ShowCurrentException() noexcept {
    try {
        ShowExceptionBox(CurrentExceptionMessage());
    } catch (...) {
        // Building the box's texts failed (out of memory): nothing can be shown.
    }
}

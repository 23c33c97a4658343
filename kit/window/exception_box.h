// The application's error box, as TApplication::ShowException and, for an
// exception that no handler took, the window procedures, the message loop
// and the entry point show it.
#pragma once

#include <string>

// The error box: the message with its closing period (WithClosingPeriod),
// the application's title as caption, the stop icon and an OK button.
void ShowExceptionBox(const std::string& message);

// Shows the exception being handled in the error box, with its Japanese
// text whatever its kind (CurrentExceptionMessage). Call only inside a catch
// block; never throws.
void ShowCurrentException() noexcept;

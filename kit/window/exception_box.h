// The error box for an exception that no handler took, as the window
// procedures, the message loop and the entry point show it.
#pragma once

// Shows the exception being handled in the application's error box (the
// same box as TApplication::ShowException), with its Japanese text whatever
// its kind (CurrentExceptionMessage). Call only inside a catch block; never
// throws.
void ShowCurrentException() noexcept;

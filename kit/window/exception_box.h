// The error box for an exception that no handler took: the application
// object defines it, and the window procedures and the message loop call it.
#pragma once

// Shows the exception being handled in the application's error box, with
// its Japanese text whatever its kind (CurrentExceptionMessage). Call only
// inside a catch block; never throws.
void ShowCurrentException() noexcept;

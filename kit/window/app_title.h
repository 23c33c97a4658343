// The application title the message boxes carry, taken from the
// executable's file name.
#pragma once

#include <string>

// The file name of `exePath` without its directory and without everything
// from its first "." on, every letter after the first in lower case:
// "C:\\dir\\SETUP.exe" gives "Setup". Lower-casing follows the system's
// rules for every script.
std::string TitleFromExePath(const std::wstring& exePath);

// Terminals on POSIX take UTF-8 as it is.
#include <iostream>

#include "console_output.h"

std::ostream& StandardOutput() { return std::cout; }
std::ostream& StandardError() { return std::cerr; }

// Message formatting for the exception family.
#include "exceptions.h"

void RaiseReadError() { throw EReadError(kit_text::kReadError); }

void RaiseWriteError() { throw EWriteError(kit_text::kWriteError); }

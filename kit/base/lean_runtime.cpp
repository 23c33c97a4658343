// Replacements for libstdc++'s throw helpers, linked into the shipping
// executable only. The library's own versions build std::logic_error and
// friends, which pull in its copy-on-write string and the demangler (about
// 100 KB of a statically linked program). These report the same conditions
// as the updater reports every failure, with an Exception; std::terminate
// ends the process at once (as a failed bounds check does: see
// quiet_assertions.h).
#include <cstdlib>
#include <new>

#include "exceptions.h"

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_length_error(const char*) { throw Exception(kit_text::kTooLong); }
void __throw_logic_error(const char*) { throw Exception(kit_text::kInternalError); }
void __throw_out_of_range(const char*) { throw Exception(kit_text::kOutOfRange); }
void __throw_out_of_range_fmt(const char*, ...) { throw Exception(kit_text::kOutOfRange); }
void __throw_invalid_argument(const char*) { throw Exception(kit_text::kInvalidArgument); }
void __throw_bad_function_call() { throw Exception(kit_text::kInternalError); }
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_alloc(); }
}  // namespace std

// libstdc++'s checked mode without its messages, for the Windows programs
// (force-included ahead of every C++ source there). The bounds checks stay;
// a failed one ends the process at once, as the lean runtime's handler does
// anyway, instead of first passing it the file, line, function and condition
// texts of every check site (about 4 KB of strings, and the code to push
// them, in the shipping SETUP.exe). This is the library's own terse form,
// which this version of its configuration header does not let a build pick.
// Where the build optimises for size (the shipping SETUP.exe's), the texts
// its throw helpers are handed go too (about 900 bytes there): that
// program's lean runtime replaces the helpers and never reads them, and a
// library exception's what() elsewhere in such a build is empty.
#pragma once

#if __has_include(<bits/c++config.h>)
#include <bits/c++config.h>
#endif

#ifdef __glibcxx_assert_impl
#undef __glibcxx_assert_impl
#define __glibcxx_assert_impl(_Condition)             \
    if (__builtin_expect(!bool(_Condition), false)) { \
        __glibcxx_constexpr_assert(false);            \
        __builtin_abort();                            \
    }
#endif

// Part of the library's headers, so that a format check does not find the
// empty text where a format was.
#pragma GCC system_header
#if defined(__OPTIMIZE_SIZE__) && defined(__N)
#undef __N
#define __N(msgid) ("")
#endif

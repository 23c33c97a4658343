// libstdc++'s checked mode without its messages, for the Windows programs
// (force-included ahead of every C++ source there). The bounds checks stay;
// a failed one ends the process at once, as the lean runtime's handler does
// anyway, instead of first passing it the file, line, function and condition
// texts of every check site (about 4 KB of strings, and the code to push
// them, in the shipping SETUP.exe). This is the library's own terse form,
// which this version of its configuration header does not let a build pick.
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

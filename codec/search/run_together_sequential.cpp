// RunTogether for toolchains whose standard library has no threads (the
// win32 thread model of the i686 build).
#include "run_together.h"

#include <exception>

// The same outcome in sequence: main runs even when the helper failed, and
// a failure of main is the one that goes on. Main never waits for the
// helper, so `waiting` is never called.
void RunTogether(const std::function<void()>& helper, const std::function<void()>& main, const std::function<void()>&) {
    std::exception_ptr helperFailure;
    try {
        helper();
    } catch (...) {
        helperFailure = std::current_exception();
    }
    main();
    if (helperFailure) std::rethrow_exception(helperFailure);
}

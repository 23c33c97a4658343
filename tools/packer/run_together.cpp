// RunTogether over std::thread, or in sequence without threads.
#include "tools/packer/run_together.h"

#include <exception>
#include <mutex>  // tells whether the library has threads

#ifdef _GLIBCXX_HAS_GTHREADS
#include <thread>

void RunTogether(const std::function<void()>& helper, const std::function<void()>& main) {
    std::exception_ptr helperFailure;
    std::thread thread([&] {
        try {
            helper();
        } catch (...) {
            helperFailure = std::current_exception();
        }
    });
    try {
        main();
    } catch (...) {
        thread.join();
        throw;
    }
    thread.join();
    if (helperFailure) std::rethrow_exception(helperFailure);
}

#else

// The same outcome in sequence: main runs even when the helper failed, and
// a failure of main is the one that goes on.
void RunTogether(const std::function<void()>& helper, const std::function<void()>& main) {
    std::exception_ptr helperFailure;
    try {
        helper();
    } catch (...) {
        helperFailure = std::current_exception();
    }
    main();
    if (helperFailure) std::rethrow_exception(helperFailure);
}

#endif

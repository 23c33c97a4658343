// RunTogether over std::thread.
#include "run_together.h"

#include <exception>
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

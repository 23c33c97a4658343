// RunTogether over std::thread.
#include "run_together.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

void RunTogether(const std::function<void()>& helper, const std::function<void()>& main,
                 const std::function<void()>& waiting) {
    std::exception_ptr helperFailure;
    std::mutex mutex;
    std::condition_variable ended;
    bool helperEnded = false;
    // Captures the locals by reference; every path joins before they go out of scope.
    std::thread thread([&] {
        try {
            helper();
        } catch (...) {
            helperFailure = std::current_exception();
        }
        // The flag is set under the mutex so the waiting predicate cannot miss it.
        const std::lock_guard<std::mutex> lock(mutex);
        helperEnded = true;
        ended.notify_one();
    });
    try {
        main();
        if (waiting) {
            std::unique_lock<std::mutex> lock(mutex);
            while (!ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return helperEnded; })) {
                // Unlocked while waiting runs, so the helper can finish meanwhile.
                lock.unlock();
                waiting();
                lock.lock();
            }
        }
    } catch (...) {
        // Main's exception wins and the helper's is dropped; joining first avoids std::terminate
        // from a joinable thread.
        thread.join();
        throw;
    }
    thread.join();
    if (helperFailure) std::rethrow_exception(helperFailure);
}

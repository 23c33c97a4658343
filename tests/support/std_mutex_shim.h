// std::mutex and std::condition_variable for compilers of the win32 thread
// model (the i686 one of the shipping build), whose library lacks both while
// GoogleTest needs them. Forced into GoogleTest and the test programs of such
// a build only; the shipped program never sees it. Slim reader/writer locks
// and condition variables of the system stand behind them.
#pragma once

#include <condition_variable>
#include <mutex>

namespace std {

class mutex {
public:
    mutex() = default;
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;
    void lock();
    bool try_lock();
    void unlock();
    void* native_handle() { return &lockState_; }

private:
    void* lockState_ = nullptr;  // an SRWLOCK
};

class condition_variable {
public:
    condition_variable() = default;
    condition_variable(const condition_variable&) = delete;
    condition_variable& operator=(const condition_variable&) = delete;
    void notify_one();
    void notify_all();
    void wait(unique_lock<mutex>& lock);
    template <class Predicate>
    void wait(unique_lock<mutex>& lock, Predicate ready) {
        while (!ready()) wait(lock);
    }

private:
    void* conditionState_ = nullptr;  // a CONDITION_VARIABLE
};

}  // namespace std

// The system calls behind the std::mutex shim of win32-thread-model builds.
#include "std_mutex_shim.h"

#include <windows.h>

namespace std {
namespace {
// Each class keeps its system object in its own pointer-sized field, and these casts view that
// field's storage as the SRWLOCK or CONDITION_VARIABLE.
SRWLOCK* Srw(void* state) { return static_cast<SRWLOCK*>(state); }
CONDITION_VARIABLE* Cv(void** state) { return reinterpret_cast<CONDITION_VARIABLE*>(state); }
}  // namespace

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the shim keeps each in one pointer");

void mutex::lock() { AcquireSRWLockExclusive(Srw(native_handle())); }
bool mutex::try_lock() { return TryAcquireSRWLockExclusive(Srw(native_handle())) != 0; }
void mutex::unlock() { ReleaseSRWLockExclusive(Srw(native_handle())); }

void condition_variable::notify_one() { WakeConditionVariable(Cv(&conditionState_)); }
void condition_variable::notify_all() { WakeAllConditionVariable(Cv(&conditionState_)); }
void condition_variable::wait(unique_lock<mutex>& lock) {
    // Waits with no timeout in exclusive mode (flags 0), matching lock(). The lock is held again
    // on return, and the predicate overload loops over early wakeups.
    SleepConditionVariableSRW(Cv(&conditionState_), Srw(lock.mutex()->native_handle()), INFINITE, 0);
}

}  // namespace std

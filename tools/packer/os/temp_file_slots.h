// The temporary files an interrupt handler removes, in a form the handler
// may read: a few slots of fixed buffers and lock-free flags, no allocation.
// Both platforms' handlers (interrupt_posix.cpp, interrupt_win.cpp) keep one,
// of their own path character type and length.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>

template <typename Char, std::size_t kPathCapacity>
class TempFileSlots {
public:
    static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "the handler reads the flags");

    // Takes a free slot for path[0, length) (no terminator needed); -1 when
    // the path does not fit or every slot is taken.
    int Register(const Char* path, std::size_t length) {
        if (length >= kPathCapacity) return -1;
        for (int i = 0; i < kSlots; ++i) {
            bool expected = false;
            if (!taken_[i].compare_exchange_strong(expected, true)) continue;
            std::memcpy(paths_[i], path, length * sizeof(Char));
            paths_[i][length] = Char(0);
            armed_[i].store(true);
            return i;
        }
        return -1;
    }

    // Forgets a slot; -1 (and any other slot number out of range) is ignored.
    void Unregister(int slot) {
        if (slot < 0 || slot >= kSlots) return;
        armed_[slot].store(false);
        taken_[slot].store(false);
    }

    // Calls remove(path) for every registered path and returns how many
    // there were; safe in the handler.
    template <typename Remove>
    int RemoveAll(Remove remove) {
        int removed = 0;
        for (int i = 0; i < kSlots; ++i)
            if (armed_[i].load()) {
                remove(paths_[i]);
                ++removed;
            }
        return removed;
    }

private:
    static constexpr int kSlots = 4;
    Char paths_[kSlots][kPathCapacity];
    std::atomic<bool> taken_[kSlots];
    std::atomic<bool> armed_[kSlots];  // the path is complete and its file may exist
};

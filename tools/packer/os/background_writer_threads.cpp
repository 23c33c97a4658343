// TBackgroundWriter: two buffers, one filled by the caller while the helper
// thread writes the other to the target.
#include "background_writer.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "exceptions.h"

struct TBackgroundWriter::State {
    explicit State(TStream& t) : target(t), helper([this] { Run(); }) {}

    // The helper: writes each handed-over buffer, one at a time.
    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return busy || stopping; });
            if (!busy) return;
            const std::vector<std::uint8_t>& job = buffers[handedOver];
            lock.unlock();
            const bool complete = target.Write(job.data(), job.size()) == job.size();
            lock.lock();
            if (!complete) failed = true;
            busy = false;
            changed.notify_all();
        }
    }

    // Waits until the helper has written what it was given.
    void WaitIdle(std::unique_lock<std::mutex>& lock) {
        changed.wait(lock, [this] { return !busy; });
    }

    TStream& target;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint8_t> buffers[2];
    int filling = 0;     // the caller's buffer
    int handedOver = 1;  // the helper's buffer
    bool busy = false;   // the helper has a buffer to write
    bool failed = false;
    bool stopping = false;
    std::thread helper;  // last: starts once the rest is ready
};

TBackgroundWriter::TBackgroundWriter(TStream& target) : state_(new State(target)) {}

TBackgroundWriter::~TBackgroundWriter() {
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        state_->changed.notify_all();
    }
    state_->helper.join();
}

std::size_t TBackgroundWriter::Write(const void* buffer, std::size_t count) {
    State& s = *state_;
    if (count == 0) return 0;
    std::vector<std::uint8_t>& own = s.buffers[s.filling];
    own.resize(count);
    std::memcpy(own.data(), buffer, count);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.WaitIdle(lock);
    if (s.failed) return 0;
    s.handedOver = s.filling;
    s.filling ^= 1;
    s.busy = true;
    s.changed.notify_all();
    return count;
}

void TBackgroundWriter::Finish() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->WaitIdle(lock);
    if (state_->failed) throw EWriteError(kit_text::kWriteError);
}

std::size_t TBackgroundWriter::Read(void*, std::size_t) { return 0; }

// The packer's long work as it shows on a terminal: a line for each step
// (reading an input, each step of packing and of making a patch, writing
// the output) with the share done and the seconds the step has taken,
// rewritten in place as they rise and ended with a line break when the step
// ends, so every line stays whole. Nothing shows until the command has run
// for a second; from then on every step has its line. A line only grows
// (its figures only rise), so rewriting it leaves nothing of the one before.
// An interrupt ends an open line before its own (interrupt.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace packer {

class ProgressLines {
public:
    using Clock = std::chrono::steady_clock;

    // Writes to err only when `enabled`; `quiet` is how long the command
    // runs before anything shows, `now` the clock (tests give their own).
    ProgressLines(std::ostream& err, bool enabled, Clock::duration quiet = std::chrono::seconds(1),
                  std::function<Clock::time_point()> now = Clock::now);
    ~ProgressLines();
    ProgressLines(const ProgressLines&) = delete;
    ProgressLines& operator=(const ProgressLines&) = delete;

    // Starts a step, ending the one before.
    void Begin(const std::string& label);
    // The step's share done, 0 to 1 (a lower share than shown keeps the shown one).
    void Share(double done);
    // The bytes a step of unknown size has done.
    void Bytes(std::uint64_t done);
    // Ends the step: its line, when shown, completes (at 100% for a share)
    // and ends.
    void End();
    // Ends a shown line as it stands (a failure is reported next).
    void Break();

private:
    void Refresh();
    void CloseLine();

    std::ostream& err_;
    bool enabled_;
    Clock::duration quiet_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_;
    bool visible_ = false;  // the command has run its quiet time
    bool inStep_ = false;
    bool open_ = false;  // a line is shown without its line break
    std::string label_;
    Clock::time_point stepStart_;
    bool counting_ = false;     // bytes, not a share
    std::uint64_t figure_ = 0;  // percent or bytes
    std::string shown_;
};

// The end of `path` that fits a progress line (at most 40 bytes, "..."
// standing for what is left out), cut between characters.
std::string ShortPath(const std::string& path);

}  // namespace packer

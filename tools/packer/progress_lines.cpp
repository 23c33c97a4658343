// Progress lines on the error output.
#include "progress_lines.h"

#include <algorithm>
#include <utility>

#include "interrupt.h"
#include "message_format.h"
#include "messages.h"

namespace packer {

// start_ is read here, so the quiet time counts from construction and not from the first step.
ProgressLines::ProgressLines(std::ostream& err, bool enabled, Clock::duration quiet,
                             std::function<Clock::time_point()> now)
    : err_(err), enabled_(enabled), quiet_(quiet), now_(std::move(now)), start_(now_()) {}

// An open line gets its line break here, so output after the packer's lines starts on a line of
// its own.
ProgressLines::~ProgressLines() { Break(); }

// When disabled, inStep_ stays false, so Share, Bytes and End do nothing for the step.
void ProgressLines::Begin(const std::string& label) {
    End();
    if (!enabled_) return;
    label_ = label;
    inStep_ = true;
    stepStart_ = now_();
    counting_ = false;
    figure_ = 0;
    shown_.clear();
    Refresh();
}

void ProgressLines::Share(double done) {
    if (!inStep_) return;
    // Whole percents, not shown early, with room for rounding: 0.3 is 30%.
    figure_ = std::max(figure_, std::uint64_t(std::clamp(done, 0.0, 1.0) * 100 + 1e-9));
    Refresh();
}

void ProgressLines::Bytes(std::uint64_t done) {
    if (!inStep_) return;
    counting_ = true;
    // The byte count, like the share, only rises, so the line only grows.
    figure_ = std::max(figure_, done);
    Refresh();
}

void ProgressLines::End() {
    if (!inStep_) return;
    // A share completes at 100%, and a byte count keeps its last figure.
    if (!counting_) figure_ = 100;
    Refresh();
    inStep_ = false;
    CloseLine();
}

void ProgressLines::Break() {
    inStep_ = false;
    CloseLine();
}

void ProgressLines::CloseLine() {
    if (!open_) return;
    const InterruptHold hold;
    err_ << '\n' << std::flush;
    open_ = false;
    SetErrorLineOpen(false);
}

void ProgressLines::Refresh() {
    const Clock::time_point now = now_();
    // Nothing is written until quiet_ has passed since start_, and visible_ keeps it shown from
    // then on. With 1 s quiet, a step begun at 0.4 s shows at its first refresh after 1 s, with
    // seconds counted from stepStart_.
    if (!visible_ && now - start_ < quiet_) return;
    visible_ = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - stepStart_).count();
    const std::string text =
        counting_
            ? FormatText(packer_msg::kProgressBytes, label_, std::to_string(figure_ >> 20), std::to_string(seconds))
            : FormatText(packer_msg::kProgress, label_, std::to_string(figure_), std::to_string(seconds));
    // An unchanged text is not rewritten.
    if (text == shown_) return;
    const InterruptHold hold;
    if (!open_) SetErrorLineOpen(true);
    // One write: an interrupt between the return and the text would leave
    // the line's last rewrite empty before its own message.
    err_ << ('\r' + text) << std::flush;
    shown_ = text;
    open_ = true;
}

std::string ShortPath(const std::string& path) {
    constexpr std::size_t kMost = 40;
    const std::string more = "...";
    if (path.size() <= kMost) return path;
    // For a 50-byte path, from = 50 - 37 = 13, giving "..." plus 37 bytes, 40 in all.
    std::size_t from = path.size() - (kMost - more.size());
    while (from < path.size() && (std::uint8_t(path[from]) & 0xC0) == 0x80) ++from;  // inside a character
    return more + path.substr(from);
}

}  // namespace packer

// Progress lines of packing and patching.
#include "progress.h"

#include <chrono>
#include <memory>
#include <utility>

#include "encoder.h"
#include "message_format.h"
#include "messages.h"
#include "patch_payload.h"

namespace {

// Percentages on one line of err, once the work has taken a second.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::string label) : err_(err), label_(std::move(label)) {}
    ~ProgressLine() {
        if (shown_ >= 0) err_ << '\r' << std::string(label_.size() + 8, ' ') << '\r' << std::flush;
    }

    void Update(double done) {
        const int percent = int(done * 100);
        if (percent == shown_) return;
        if (shown_ < 0 && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
        shown_ = percent;
        err_ << '\r' << FormatText(packer_msg::kProgress, {label_, std::to_string(percent)}) << std::flush;
    }

private:
    std::ostream& err_;
    std::string label_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int shown_ = -1;
};

}  // namespace

ByteVector PackShowingProgress(CommandContext& c, const std::string& in, const ByteVector& data) {
    ProgressLine line(c.err, FormatText(packer_msg::kPackingLabel, {in}));
    ProgressFn progress;
    if (c.showProgress) progress = [&line](double done) { line.Update(done); };
    return PackContainer(data.data(), data.size(), progress);
}

ByteVector PatchShowingProgress(CommandContext& c, const ByteVector& data, const std::vector<ByteVector>& bases,
                                const std::vector<std::string>& from) {
    std::unique_ptr<ProgressLine> line;
    std::size_t lineBase = 0;
    BaseProgressFn progress;
    if (c.showProgress)
        progress = [&](std::size_t base, double done) {
            if (!line || lineBase != base) {
                line.reset();
                line = std::make_unique<ProgressLine>(c.err, FormatText(packer_msg::kPatchingLabel, {from[base]}));
                lineBase = base;
            }
            line->Update(done);
        };
    return MakePatchSet(data, bases, progress);
}

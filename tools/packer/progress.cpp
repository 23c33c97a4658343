// The steps of reading, packing and patching, each on its progress line.
// The commands call the encoders; this only shows what they report.
#include "progress.h"

#include <memory>
#include <utility>

#include "message_format.h"
#include "messages.h"

namespace packer {

namespace {

// Only kCoding breaks out of the switch, so it and any value the switch does not match get the
// coding label from the return below.
const char* PackStepName(PackStep step) {
    switch (step) {
    case PackStep::kSorting:
        return packer_msg::kSortingStep;
    case PackStep::kMatching:
        return packer_msg::kMatchingStep;
    case PackStep::kParsing:
        return packer_msg::kParsingStep;
    case PackStep::kCoding:
        break;
    }
    return packer_msg::kCodingStep;
}

// As PackStepName: kCoding, and any value the switch does not match, fall through to the coding
// label.
const char* PatchStepName(PatchStep step) {
    switch (step) {
    case PatchStep::kAnalysing:
        return packer_msg::kAnalysingStep;
    case PatchStep::kSorting:
        return packer_msg::kSortingStep;
    case PatchStep::kCoding:
        break;
    }
    return packer_msg::kCodingStep;
}

// Begins a line for each step an encoder reports, `what` naming the work.
template <typename Step>
class StepLines {
public:
    // `name` turns a step into its word, which kStepLabel puts after `what`. For example, "packing
    // <path>" with the sorting word.
    StepLines(ProgressLines& lines, std::string what, const char* (*name)(Step))
        : lines_(lines), what_(std::move(what)), name_(name) {}

    // A line begins only on the first report or when the step changes. A run of reports of one
    // step only raises its share, so reports of sorting 0.2, sorting 0.5 and then matching 0.0
    // give two lines. Begin ends the line before, showing it complete.
    void Report(Step step, double done) {
        if (!begun_ || step != step_) {
            lines_.Begin(FormatText(packer_msg::kStepLabel, what_, name_(step)));
            step_ = step;
            begun_ = true;
        }
        lines_.Share(done);
    }

private:
    ProgressLines& lines_;
    std::string what_;
    const char* (*name_)(Step);
    // step_ means nothing until begun_ is set, so the first report begins a line even when its
    // step equals Step{}.
    Step step_{};
    bool begun_ = false;
};

}  // namespace

// When ReadWholeFile throws, End is never reached and the line stays open until Break, the next
// Begin or the destructor ends it.
ByteVector ReadShowingProgress(CommandContext& c, const std::string& path, SizeCheck check) {
    c.progress.Begin(FormatText(packer_msg::kReadingLabel, ShortPath(path)));
    // A size of 0 gives no share to report, so the bytes read so far are shown instead.
    ByteVector data = ReadWholeFile(path, check, [&c](std::uint64_t done, std::uint64_t size) {
        if (size > 0)
            c.progress.Share(double(done) / double(size));
        else
            c.progress.Bytes(done);
    });
    c.progress.End();
    return data;
}

// The StepLines is held by shared_ptr so that every copy of the returned callable updates one
// state, the step now shown.
ProgressFn PackLines(CommandContext& c, const std::string& in) {
    auto lines = std::make_shared<StepLines<PackStep>>(c.progress, FormatText(packer_msg::kPackingLabel, ShortPath(in)),
                                                       PackStepName);
    return [lines](PackStep step, double done) { lines->Report(step, done); };
}

// Each base has its own StepLines, so each base's steps get lines labelled with its path. The
// callback's `base` indexes `from` and must be below from.size().
publish::BaseProgressFn PatchLines(CommandContext& c, const std::vector<std::string>& from) {
    auto lines = std::make_shared<std::vector<StepLines<PatchStep>>>();
    for (const std::string& path : from)
        lines->emplace_back(c.progress, FormatText(packer_msg::kPatchingLabel, ShortPath(path)), PatchStepName);
    return [lines](std::size_t base, PatchStep step, double done) { (*lines)[base].Report(step, done); };
}

}  // namespace packer

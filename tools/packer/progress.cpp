// The steps of reading, packing and patching, each on its progress line.
#include "progress.h"

#include <utility>

#include "encoder.h"
#include "message_format.h"
#include "messages.h"
#include "patch_encode.h"
#include "patch_payload.h"

namespace {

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
    StepLines(ProgressLines& lines, std::string what, const char* (*name)(Step))
        : lines_(lines), what_(std::move(what)), name_(name) {}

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
    Step step_{};
    bool begun_ = false;
};

}  // namespace

ByteVector ReadShowingProgress(CommandContext& c, const std::string& path, SizeCheck check) {
    c.progress.Begin(FormatText(packer_msg::kReadingLabel, ShortPath(path)));
    ByteVector data = ReadWholeFile(path, check, [&c](std::uint64_t done, std::uint64_t size) {
        if (size > 0)
            c.progress.Share(double(done) / double(size));
        else
            c.progress.Bytes(done);
    });
    c.progress.End();
    return data;
}

ByteVector PackShowingProgress(CommandContext& c, const std::string& in, const ByteVector& data) {
    StepLines<PackStep> lines(c.progress, FormatText(packer_msg::kPackingLabel, ShortPath(in)), PackStepName);
    ByteVector container =
        PackContainer(data.data(), data.size(), [&lines](PackStep step, double done) { lines.Report(step, done); });
    c.progress.End();
    return container;
}

ByteVector PatchShowingProgress(CommandContext& c, const ByteVector& data, const std::vector<ByteVector>& bases,
                                const std::vector<std::string>& from) {
    std::vector<StepLines<PatchStep>> lines;
    for (const std::string& path : from)
        lines.emplace_back(c.progress, FormatText(packer_msg::kPatchingLabel, ShortPath(path)), PatchStepName);
    ByteVector set = MakePatchSet(
        data, bases, [&lines](std::size_t base, PatchStep step, double done) { lines[base].Report(step, done); });
    c.progress.End();
    return set;
}

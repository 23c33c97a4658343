// The patch encoder: measures a pair and runs the plan patch_plan.h makes
// of it. OLD (or OLD', relocated by the reference stage) and NEW (or D, NEW
// less OLD over the covers) are sorted, then NEW parsed and coded
// (stream_coding.h); two codings run side by side on two cores or one after
// the other, as the plan says, and the smaller patch is kept.
#include "patch_encode.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "cover_choice.h"
#include "cover_finder.h"
#include "exceptions.h"
#include "exe_plan.h"
#include "image_stages.h"
#include "patch_encoder_messages.h"
#include "patch_match_finder.h"
#include "patch_plan.h"
#include "run_together.h"
#include "step_coder.h"
#include "stream_coding.h"

namespace patchenc {
namespace {

using namespace patchfmt;

using StepProgressFn = std::function<void(PatchStep step, double done)>;

// OLD (or OLD') and room after it for NEW: the text a coding sorts. OLD is
// copied in once, with room for NEW reserved, and each coding over it
// writes its NEW (or D) after OLD in place.
std::vector<std::uint8_t> TextOf(const std::uint8_t* old, std::size_t oldSize, std::size_t newSize) {
    std::vector<std::uint8_t> text;
    text.reserve(oldSize + newSize);
    text.assign(old, old + oldSize);
    return text;
}

// OLD as the encoder was given it: lent (owned empty), or handed over
// (owned holds it, and is the text of a coding over OLD, so that OLD is not
// held twice).
struct Old {
    const std::uint8_t* data;
    std::size_t size;
    std::vector<std::uint8_t> owned;

    // The text of a coding over OLD: the buffer handed over, with room made
    // for NEW, else a copy. OLD is then read from the text.
    std::vector<std::uint8_t> Text(std::size_t newSize) {
        if (owned.empty()) return TextOf(data, size, newSize);
        owned.reserve(size + newSize);
        data = owned.data();
        return std::move(owned);
    }
    // Frees OLD where it was handed over and is needed no more.
    void Release() {
        std::vector<std::uint8_t>().swap(owned);
        data = nullptr;
    }
};

// text's OLD then NEW (or D, NEW less OLD over the covers when given), and
// their match finder: what the parse needs.
struct Sorted {
    Sorted(std::vector<std::uint8_t>& oldText, std::size_t oldSize, const std::uint8_t* newData, std::size_t newSize,
           int pb, const std::vector<Cover>* covers, const std::function<void(double)>& sorting) {
        oldText.resize(oldSize + newSize);
        std::uint8_t* const data = oldText.data();
        std::copy(newData, newData + newSize, data + oldSize);
        if (covers) SubtractCovered(data, data + oldSize, *covers);
        text = Text{data, std::uint32_t(oldSize), std::uint32_t(newSize), pb};
        finder = std::make_unique<MatchFinder>(text.data, text.oldSize, text.newSize, sorting);
    }

    Text text{};
    std::unique_ptr<MatchFinder> finder;
};

// The coded stream of NEW over the OLD that text holds (OLD or OLD'),
// after the given start; of D and the covers when they are given.
std::vector<std::uint8_t> CodeForm(std::vector<std::uint8_t>& text, std::size_t oldSize, const std::uint8_t* newData,
                                   std::size_t newSize, const PlanRow& row, int pb, std::vector<std::uint8_t> out,
                                   const StepProgressFn& progress, const std::vector<Cover>* covers = nullptr) {
    std::function<void(double)> sorting, coding;
    if (progress) {
        sorting = [&progress](double done) { progress(PatchStep::kSorting, done); };
        coding = [&progress](double done) { progress(PatchStep::kCoding, done); };
    }
    Sorted sorted(text, oldSize, newData, newSize, pb, covers, sorting);
    const std::uint32_t nice = covers ? row.coveredNiceLength : row.niceLength;
    return CodeStream(sorted.text, *sorted.finder, nice, row.halves, std::move(out), coding, covers);
}

// Where a coding stands, for reporting two as one: its step's number, then
// the share of the step done in 2^-20ths.
class Place {
public:
    static constexpr std::uint32_t kShareBits = 20, kWhole = (1u << kShareBits) - 1;

    static std::uint32_t Of(PatchStep step, double done) {
        return std::uint32_t(step) << kShareBits | std::uint32_t(std::clamp(done, 0.0, 1.0) * kWhole);
    }
    static PatchStep Step(std::uint32_t place) { return PatchStep(place >> kShareBits); }
    static double Done(std::uint32_t place) { return double(place & kWhole) / kWhole; }
};

// Two codings on two cores, reported as one: the coding on the calling
// thread reports, now and then and while it waits for the other, the place
// of the one behind. Each is given its own progress function.
void RunTwo(const std::function<void(const StepProgressFn&)>& helper,
            const std::function<void(const StepProgressFn&)>& main, const StepProgressFn& progress) {
    const std::uint32_t first = Place::Of(PatchStep::kSorting, 0);
    std::atomic<std::uint32_t> helperAt{first};
    std::uint32_t mainAt = first, shown = first;
    StepProgressFn helperProgress, mainProgress;
    std::function<void()> reportSlower;
    if (progress) {
        // Rising, with each step passed ended at 1 and the next begun at 0.
        reportSlower = [&] {
            const std::uint32_t at = std::max(shown, std::min(mainAt, helperAt.load(std::memory_order_relaxed)));
            while (Place::Step(shown) < Place::Step(at)) {
                progress(Place::Step(shown), 1);
                shown = Place::Of(PatchStep(int(Place::Step(shown)) + 1), 0);
                progress(Place::Step(shown), 0);
            }
            shown = at;
            progress(Place::Step(shown), Place::Done(shown));
        };
        helperProgress = [&](PatchStep step, double done) {
            helperAt.store(Place::Of(step, done), std::memory_order_relaxed);
        };
        mainProgress = [&](PatchStep step, double done) {
            mainAt = Place::Of(step, done);
            reportSlower();
        };
    }
    RunTogether([&] { helper(helperProgress); }, [&] { main(mainProgress); }, reportSlower);
    if (reportSlower) reportSlower();  // both are done: the end of coding
}

// Two codings one after the other, reported as one: the first (its sort to
// a quarter of the sorting step, its coding to a half), then the second's
// sort to the end of sorting and its coding as the coding.
void RunInTurn(const std::function<void(const StepProgressFn&)>& first,
               const std::function<void(const StepProgressFn&)>& second, const StepProgressFn& progress) {
    StepProgressFn firstProgress, secondProgress;
    if (progress) {
        firstProgress = [&](PatchStep step, double done) {
            progress(PatchStep::kSorting, (step == PatchStep::kSorting ? done : 1 + done) / 4);
        };
        secondProgress = [&](PatchStep step, double done) {
            progress(step, step == PatchStep::kSorting ? 0.5 + done / 2 : done);
        };
    }
    first(firstProgress);
    second(secondProgress);
}

// The forms a pair is coded in over its covers: the plan's, unless
// options force one.
PatchPlan FormsFor(const PlanRow& row, const PatchOptions& options, const std::vector<Cover>& covers,
                   const SampleCosts* samples) {
    PairFacts facts;
    facts.row = &row;
    facts.covers = covers.size();
    if (samples) {
        facts.samplesPlain = samples->plain;
        facts.samplesCovered = samples->paying;
    }
    PatchPlan plan = PlanPatch(facts);
    if (options.form == PatchForm::kPlain) plan.forms = FormChoice::kPlain;
    if (options.form == PatchForm::kCovered && !covers.empty()) plan.forms = FormChoice::kCovered;
    return plan;
}

// NEW over the OLD that text holds, in the forms the plan picks: one, or
// both (side by side, the plain one over a copy of the text, or one after
// the other over the same text) with the smaller patch kept. The covers are
// found here unless `found` holds them, and weighed by samples where the row
// says so unless `samples` holds what their samples cost.
std::vector<std::uint8_t> Code(std::vector<std::uint8_t>& text, std::size_t oldSize, const std::uint8_t* newData,
                               std::size_t newSize, const PlanRow& row, const PatchOptions& options,
                               std::vector<std::uint8_t> start, const StepProgressFn& progress,
                               const std::vector<Cover>* found = nullptr, const SampleCosts* samples = nullptr) {
    const std::uint8_t* const old = text.data();
    if (progress) progress(PatchStep::kSorting, 0);
    std::vector<Cover> covers =
        found ? *found : FindCovers(old, std::uint32_t(oldSize), newData, std::uint32_t(newSize));
    SampleCosts weighed;
    if (!samples && !row.everyWay && options.form == PatchForm::kAuto && !covers.empty()) {
        covers = PayingCovers(old, std::uint32_t(oldSize), newData, std::uint32_t(newSize), covers, options.pb,
                              row.sampling, weighed);
        samples = &weighed;
    }
    const PatchPlan plan = FormsFor(row, options, covers, samples);
    const int pb = options.pb;
    if (plan.forms == FormChoice::kPlain)
        return CodeForm(text, oldSize, newData, newSize, row, pb, std::move(start), progress);
    std::vector<std::uint8_t> covered = start, plain;
    Header header;
    header.Read(covered.data());
    header.version = WithCovers(header.version);
    header.Write(covered.data());
    const auto codeCovered = [&](const StepProgressFn& p) {
        covered = CodeForm(text, oldSize, newData, newSize, row, pb, std::move(covered), p, &covers);
    };
    if (plan.forms == FormChoice::kCovered) {
        codeCovered(progress);
        return covered;
    }
    std::vector<std::uint8_t> plainText;
    if (plan.sideBySide) plainText = TextOf(old, oldSize, newSize);
    const auto codePlain = [&](const StepProgressFn& p) {
        plain = CodeForm(plan.sideBySide ? plainText : text, oldSize, newData, newSize, row, pb, std::move(start), p);
    };
    if (plan.sideBySide)
        RunTwo(codePlain, codeCovered, progress);
    else
        RunInTurn(codePlain, codeCovered, progress);
    return covered.size() < plain.size() ? covered : plain;
}

// OLD and OLD' (relocated, a text) coded on two cores; the smaller patch
// is kept.
std::vector<std::uint8_t> CodeBothWays(Old& old, std::vector<std::uint8_t>& relocated, const std::uint8_t* newData,
                                       std::size_t newSize, const PlanRow& row, const PatchOptions& options,
                                       std::vector<std::uint8_t> start, std::vector<std::uint8_t> staged) {
    const std::size_t oldSize = old.size;
    std::vector<std::uint8_t> plain, oldText = old.Text(newSize);
    RunTwo(
        [&](const StepProgressFn& p) {
            plain = Code(oldText, oldSize, newData, newSize, row, options, std::move(start), p);
        },
        [&](const StepProgressFn& p) {
            staged = Code(relocated, oldSize, newData, newSize, row, options, std::move(staged), p);
        },
        options.progress);
    return staged.size() < plain.size() ? staged : plain;
}

// How many of OLD's bytes the stage rewrites.
std::uint64_t Rewritten(const std::uint8_t* old, const std::uint8_t* relocated, std::size_t oldSize) {
    std::uint64_t rewritten = 0;
    for (std::size_t i = 0; i < oldSize; ++i) rewritten += old[i] != relocated[i];
    return rewritten;
}

// The stage for a pair: false where it has none; else OLD' in relocated
// (with room for NEW after it, TextOf), and staged holds the start's copy
// with the stage's version and blocks: one for each image where OLD and
// NEW hold several (image_stages.h), else one for the image at their start.
// Tells `analysing` the share of the planning done.
bool PlanStaged(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* newData, std::size_t newSize,
                const std::vector<std::uint8_t>& start, std::vector<std::uint8_t>& relocated,
                std::vector<std::uint8_t>& staged, const std::function<void(double)>& analysing) {
    // Rising, though the images may be planned before the one at the start.
    double shown = 0;
    std::function<void(double)> rising;
    if (analysing)
        rising = [&](double done) {
            shown = std::max(shown, done);
            analysing(shown);
        };
    const std::vector<ImageStage> images =
        PlanImageStages(old, std::uint32_t(oldSize), newData, std::uint32_t(newSize), rising);
    Header header;
    header.Read(start.data());
    if (!images.empty()) {
        relocated = TextOf(old, oldSize, newSize);
        for (const ImageStage& image : images)
            if (!image.stage.Relocate(relocated.data() + image.old.at, image.old.length)) return false;
        staged = start;
        header.version = kVersionStages;
        header.Write(staged.data());
        WriteImageStages(images, staged);
        return true;
    }
    exe::Stage stage;
    bool staging = false;
    if (PlanStage(old, std::uint32_t(oldSize), newData, std::uint32_t(newSize), stage, rising)) {
        relocated = TextOf(old, oldSize, newSize);
        staging = stage.Relocate(relocated.data(), std::uint32_t(oldSize));
    }
    if (!staging) return false;
    staged = start;
    header.version = kVersionStage;
    header.Write(staged.data());
    WriteStage(stage, staged);
    return true;
}

// The analysing step of a pair coded once, as one share from its parts:
// the stage planned (then, where the plan picks OLD', the covers over it
// found) on this thread, the covers over OLD found on the other, then the
// samples weighed. Reported, rising, on this thread only.
class Analysing {
public:
    enum Part { kStage, kCovers, kSamples, kParts };

    explicit Analysing(const StepProgressFn& progress) : progress_(progress) {}

    std::function<void(double)> Reporter(Part part) {
        if (!progress_) return {};
        return [this, part](double done) {
            Set(part, done);
            if (part != kCovers) Report();
        };
    }
    // The other thread's part, reported by this one.
    std::function<void(double)> Setter(Part part) {
        if (!progress_) return {};
        return [this, part](double done) { Set(part, done); };
    }
    void Report() {
        if (!progress_) return;
        double sum = 0;
        for (const auto& d : done_) sum += d.load(std::memory_order_relaxed);
        shown_ = std::max(shown_, sum / kParts);
        progress_(PatchStep::kAnalysing, shown_);
    }

private:
    void Set(Part part, double done) { done_[part].store(done, std::memory_order_relaxed); }

    const StepProgressFn& progress_;
    std::atomic<double> done_[kParts] = {};
    double shown_ = 0;
};

// A pair the plan codes over one OLD: OLD' where the stage rewrites enough
// of OLD (and OLD, where handed over, freed), else OLD as it is. The covers
// over OLD are found on the second core while the stage is planned; where
// the plan picks OLD', its covers are found on this core as soon as it
// does, and those over OLD are left when they are done. The covers of the
// OLD picked are then weighed by samples, and the pair coded in the forms
// the plan picks from them.
std::vector<std::uint8_t> CodeOnce(Old& given, const std::uint8_t* newData, std::size_t newSize, const PlanRow& row,
                                   const PatchOptions& options, std::vector<std::uint8_t> start) {
    const std::uint8_t* const old = given.data;
    const std::size_t oldSize = given.size;
    std::vector<std::uint8_t> relocated, staged;
    std::vector<Cover> covers, relocatedCovers;
    PairFacts facts;
    facts.row = &row;
    facts.oldSize = oldSize;
    bool overRelocated = false;
    Analysing analysing(options.progress);
    if (options.progress) options.progress(PatchStep::kAnalysing, 0);
    const auto coversSet = analysing.Setter(Analysing::kCovers);
    const auto stageReport = analysing.Reporter(Analysing::kStage);
    RunTogether([&] { covers = FindCovers(old, std::uint32_t(oldSize), newData, std::uint32_t(newSize), coversSet); },
                [&] {
                    std::function<void(double)> planning, relocatedFinding;
                    if (stageReport) {
                        planning = [&](double done) { stageReport(done / 2); };
                        relocatedFinding = [&](double done) { stageReport(0.5 + done / 2); };
                    }
                    facts.staged = PlanStaged(old, oldSize, newData, newSize, start, relocated, staged, planning);
                    if (facts.staged) facts.rewritten = Rewritten(old, relocated.data(), oldSize);
                    overRelocated = PlanPatch(facts).old == OldChoice::kRelocated;
                    if (overRelocated)
                        relocatedCovers = FindCovers(relocated.data(), std::uint32_t(oldSize), newData,
                                                     std::uint32_t(newSize), relocatedFinding);
                    if (stageReport) stageReport(1);
                },
                [&] { analysing.Report(); });
    std::vector<Cover>& picked = overRelocated ? relocatedCovers : covers;
    const std::uint8_t* const base = overRelocated ? relocated.data() : old;
    SampleCosts samples;
    if (options.form == PatchForm::kAuto && !picked.empty())
        picked = PayingCovers(base, std::uint32_t(oldSize), newData, std::uint32_t(newSize), picked, options.pb,
                              row.sampling, samples, analysing.Reporter(Analysing::kSamples));
    if (options.progress) options.progress(PatchStep::kAnalysing, 1);
    if (overRelocated) {
        std::vector<Cover>().swap(covers);
        given.Release();
        return Code(relocated, oldSize, newData, newSize, row, options, std::move(staged), options.progress,
                    &relocatedCovers, &samples);
    }
    std::vector<std::uint8_t>().swap(relocated);
    std::vector<std::uint8_t> text = given.Text(newSize);
    return Code(text, oldSize, newData, newSize, row, options, std::move(start), options.progress, &covers, &samples);
}

// Both entry points: OLD lent or handed over.
std::vector<std::uint8_t> Encode(Old& old, const std::uint8_t* newData, std::size_t newSize,
                                 const PatchOptions& options) {
    const std::size_t oldSize = old.size;
    if (oldSize > kMaxSize || newSize > kMaxSize)
        throw Exception(FormatText(patch_encoder_msg::kBuildTooLarge, std::to_string(std::max(oldSize, newSize)),
                                   std::to_string(kMaxSize)));
    std::vector<std::uint8_t> start(kHeaderSize);
    Header header;
    header.pb = options.pb;
    header.oldSize = std::uint32_t(oldSize);
    header.newSize = std::uint32_t(newSize);
    header.Write(start.data());

    const PlanRow& row = options.kind == PatchKind::kSmall   ? RowOf(PairKind::kSmall)
                         : options.kind == PatchKind::kLarge ? RowOf(PairKind::kLarge)
                                                             : RowFor(oldSize, newSize);
    if (options.exeStage == ExeStage::kAuto && !row.everyWay)
        return CodeOnce(old, newData, newSize, row, options, std::move(start));
    std::vector<std::uint8_t> relocated, staged;
    bool isStaged = false;
    if (options.exeStage != ExeStage::kOff) {
        std::function<void(double)> analysing;
        if (options.progress) {
            options.progress(PatchStep::kAnalysing, 0);
            analysing = [&options](double done) { options.progress(PatchStep::kAnalysing, done); };
        }
        isStaged = PlanStaged(old.data, oldSize, newData, newSize, start, relocated, staged, analysing);
        if (options.progress) options.progress(PatchStep::kAnalysing, 1);
    }
    if (!isStaged) {
        std::vector<std::uint8_t> text = old.Text(newSize);
        return Code(text, oldSize, newData, newSize, row, options, std::move(start), options.progress);
    }
    if (options.exeStage == ExeStage::kOn) {
        old.Release();
        return Code(relocated, oldSize, newData, newSize, row, options, std::move(staged), options.progress);
    }
    return CodeBothWays(old, relocated, newData, newSize, row, options, std::move(start), std::move(staged));
}

}  // namespace
}  // namespace patchenc

std::vector<std::uint8_t> EncodePatch(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* newData,
                                      std::size_t newSize, const PatchOptions& options) {
    patchenc::Old lent{old, oldSize, {}};
    return patchenc::Encode(lent, newData, newSize, options);
}

std::vector<std::uint8_t> EncodePatch(std::vector<std::uint8_t> old, const std::uint8_t* newData, std::size_t newSize,
                                      const PatchOptions& options) {
    patchenc::Old handed{old.data(), old.size(), std::move(old)};
    return patchenc::Encode(handed, newData, newSize, options);
}

// The plan of a pair from what has been measured of it (patch_plan.h).
#include "patch_plan.h"

namespace patchenc {

// The first row whose bound covers both sizes wins: 5 MiB with 2 MiB is 7 MiB, within the small
// row's 8 MiB.
const PlanRow& RowFor(std::uint64_t oldSize, std::uint64_t newSize) {
    for (const PlanRow& row : kPlanRows)
        if (oldSize + newSize <= row.upTo) return row;
    return kPlanRows[std::size(kPlanRows) - 1];
}

const PlanRow& RowOf(PairKind kind) {
    for (const PlanRow& row : kPlanRows)
        if (row.kind == kind) return row;
    return kPlanRows[0];
}

PatchPlan PlanPatch(const PairFacts& facts) {
    const PlanRow& row = *facts.row;
    PatchPlan plan;
    // Unstaged, OLD stays as is. Under the large row's 400, 100,000 bytes rewritten of 40,000,000
    // gives 40,000,000, which reaches OLD's size, so OLD' is chosen.
    if (facts.staged)
        plan.old = row.everyWay                                          ? OldChoice::kBoth
                   : facts.rewritten * row.rewriteShare >= facts.oldSize ? OldChoice::kRelocated
                                                                         : OldChoice::kAsIs;
    if (facts.covers == 0) return plan;
    if (row.everyWay) {
        plan.forms = FormChoice::kBoth;
        plan.sideBySide = true;
        return plan;
    }
    // In thousandths: with samplesPlain 10,000, a covered cost of 9,600 gives 9,600,000, within
    // 970's 9,700,000, so the cover form alone.
    const std::uint64_t covered = facts.samplesCovered * 1000;
    plan.forms = covered <= facts.samplesPlain * row.coveredUpTo ? FormChoice::kCovered
                 : covered >= facts.samplesPlain * row.plainFrom ? FormChoice::kPlain
                                                                 : FormChoice::kBoth;
    return plan;
}

}  // namespace patchenc

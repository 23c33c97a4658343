// Planning the reference stage. The references of OLD and NEW are found as
// the applier finds them; both images with their references' bytes masked
// are matched greedily (a seed from a hash of OLD's positions, the last
// match's alignment tried first, extended both ways), so that moved code
// matches whatever its operands now say. Each reference of OLD inside a
// long match, paired with NEW's at the same place in it, votes for where
// its target went (and a rel32 for where its own place went), and each
// section's start for its section's move. The votes, in order of OLD's
// RVAs, make runs of one shift; runs too weak to pay for their entries are
// merged into their neighbours, and what remains is the map. On x86-64 the
// function table, whose masked entries all look alike, is paired apart: an
// entry of OLD whose start the map takes to an entry of NEW votes for its
// end and unwind data.
#include "exe_plan.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "byte_order.h"
#include "exe_image.h"
#include "exe_refs.h"
#include "hash16.h"

namespace patchenc {
namespace {

using exe::Ref;
using exe::RefKind;

constexpr std::uint32_t kSeed = 16;        // bytes a match starts from
constexpr std::uint32_t kVoteLength = 32;  // a match this long pairs its references
constexpr std::uint32_t kSandwiched = 2;   // votes a run between two of one shift needs to stay
constexpr int kMaxTableBits = 25;
constexpr std::size_t kSectionWeight = 3;              // votes for a section's start
constexpr std::uint32_t kReportMask = (1u << 20) - 1;  // positions between progress reports
constexpr double kFindShare = 0.1;                     // finding both images' references; matching takes the rest

struct Refs {
    exe::Image image;
    std::vector<Ref> refs;  // by offset
    std::vector<std::uint8_t> masked;
};

void Collect(void* context, const Ref& r) { static_cast<std::vector<Ref>*>(context)->push_back(r); }

std::uint32_t Width(RefKind kind) { return kind == RefKind::kAbs64 ? 8 : 4; }

bool Find(const std::uint8_t* bytes, std::uint32_t size, Refs& out) {
    if (!out.image.Parse(bytes, size) || !exe::ForEachReference(out.image, bytes, size, Collect, &out.refs))
        return false;
    std::sort(out.refs.begin(), out.refs.end(), [](const Ref& a, const Ref& b) { return a.offset < b.offset; });
    out.masked.assign(bytes, bytes + size);
    for (const Ref& r : out.refs) std::memset(out.masked.data() + r.offset, 0xF0 | int(r.kind), Width(r.kind));
    return true;
}

// Sixteen bytes of one value: padding, which says nothing of alignment.
bool Flat(const std::uint8_t* p) { return Load64(p) == Load64(p + 8) && Load64(p) == 0x0101010101010101ull * p[0]; }

struct Match {
    std::uint32_t now, old, length;
};

// Reports, when asked, the share of the positions of both images passed.
std::vector<Match> Matches(const std::vector<std::uint8_t>& oldBytes, const std::vector<std::uint8_t>& newBytes,
                           const std::function<void(double)>& progress) {
    std::vector<Match> out;

    const std::uint8_t *o = oldBytes.data(), *n = newBytes.data();
    const std::uint32_t oldSize = std::uint32_t(oldBytes.size()), newSize = std::uint32_t(newBytes.size());
    if (oldSize < kSeed || newSize < kSeed) return out;
    int bits = 10;
    while ((1u << bits) < oldSize / 2 && bits < kMaxTableBits) ++bits;
    const double all = double(oldSize) + double(newSize);
    std::vector<std::uint32_t> table(std::size_t(1) << bits, 0);
    for (std::uint32_t i = 0; i + kSeed <= oldSize; ++i) {
        if (!Flat(o + i)) table[Hash16(o + i, bits)] = i + 1;
        if (progress && (i & kReportMask) == kReportMask) progress(double(i) / all);
    }
    std::uint32_t p = 0, last = 0, reported = 0;
    std::int64_t delta = 0;
    while (p + kSeed <= newSize) {
        if (progress && p - reported > kReportMask) {
            progress((double(oldSize) + double(p)) / all);
            reported = p;
        }
        std::int64_t q = std::int64_t(p) + delta;
        const auto agrees = [&](std::int64_t at) {
            return at >= 0 && at + kSeed <= oldSize && std::memcmp(n + p, o + at, kSeed) == 0;
        };
        if (!agrees(q)) {
            q = -1;
            if (!Flat(n + p)) {
                const std::uint32_t t = table[Hash16(n + p, bits)];
                if (t != 0 && std::memcmp(n + p, o + t - 1, kSeed) == 0) q = t - 1;
            }
        }
        if (q < 0) {
            ++p;
            continue;
        }
        std::uint32_t s = p, r = std::uint32_t(q);
        while (s > last && r > 0 && n[s - 1] == o[r - 1]) --s, --r;
        std::uint32_t e = p + kSeed, f = std::uint32_t(q) + kSeed;
        while (e < newSize && f < oldSize && n[e] == o[f]) ++e, ++f;
        out.push_back({s, r, e - s});
        delta = q - std::int64_t(p);
        p = last = e;
    }
    return out;
}

struct Vote {
    std::uint32_t x, shift;
};

std::vector<Vote> Votes(const Refs& oldRefs, const Refs& newRefs, const std::vector<Match>& matches) {
    std::vector<Vote> votes;
    // Sections of the same name: their starts, as if each moved whole.
    for (int i = 0; i < newRefs.image.sectionCount; ++i)
        for (int j = 0; j < oldRefs.image.sectionCount; ++j) {
            const exe::Section &s = newRefs.image.sections[i], &t = oldRefs.image.sections[j];
            if (std::memcmp(s.name, t.name, 8) == 0) votes.insert(votes.end(), kSectionWeight, {t.rva, s.rva - t.rva});
        }
    // The exception table's entries all look alike masked: they are paired
    // apart (PlanStage).
    std::uint32_t table = 0, tableSize = oldRefs.image.dirSize[exe::kDirException];
    if (!oldRefs.image.Offset(oldRefs.image.dirRva[exe::kDirException], tableSize, table)) tableSize = 0;
    const auto byOffset = [](const Ref& a, std::uint32_t offset) { return a.offset < offset; };
    for (const Match& m : matches) {
        if (m.length < kVoteLength) continue;
        auto it = std::lower_bound(oldRefs.refs.begin(), oldRefs.refs.end(), m.old, byOffset);
        for (; it != oldRefs.refs.end() && it->offset + Width(it->kind) <= m.old + m.length; ++it) {
            if (it->offset - table < tableSize) continue;
            const std::uint32_t at = it->offset - m.old + m.now;
            const auto other = std::lower_bound(newRefs.refs.begin(), newRefs.refs.end(), at, byOffset);
            if (other == newRefs.refs.end() || other->offset != at || other->kind != it->kind) continue;
            votes.push_back({it->target, other->target - it->target});
            if (it->kind == RefKind::kRel32) votes.push_back({it->rva, other->rva - it->rva});
        }
    }
    return votes;
}

struct Run {
    std::uint32_t first, shift, weight;
};

std::vector<Run> Runs(std::vector<Vote>& votes) {
    std::sort(votes.begin(), votes.end(),
              [](const Vote& a, const Vote& b) { return a.x != b.x ? a.x < b.x : a.shift < b.shift; });
    // At each RVA the shift most of its votes agree on, weighed by how many
    // more agree on it than on others.
    std::vector<Run> runs;
    for (std::size_t i = 0; i < votes.size();) {
        std::size_t end = i, best = i, bestCount = 0;
        for (std::size_t j = i; j < votes.size() && votes[j].x == votes[i].x; j = end) {
            for (end = j; end < votes.size() && votes[end].x == votes[j].x && votes[end].shift == votes[j].shift;)
                ++end;
            if (end - j > bestCount) best = j, bestCount = end - j;
        }
        const std::size_t all = end - i;
        i = end;
        if (2 * bestCount <= all) continue;
        const std::uint32_t weight = std::uint32_t(2 * bestCount - all);
        if (!runs.empty() && runs.back().shift == votes[best].shift)
            runs.back().weight += weight;
        else
            runs.push_back({votes[best].x, votes[best].shift, weight});
    }
    // A lone vote is noise; a weak run between two of one shift costs more
    // entries than it saves references.
    std::vector<Run> out;
    for (const Run& r : runs) {
        if (r.weight <= 1) continue;
        out.push_back(r);
        for (;;) {
            const std::size_t n = out.size();
            if (n >= 2 && out[n - 1].shift == out[n - 2].shift) {
                out[n - 2].weight += out[n - 1].weight;
                out.pop_back();
            } else if (n >= 3 && out[n - 2].weight <= kSandwiched && out[n - 1].shift == out[n - 3].shift) {
                out[n - 3].weight += out[n - 1].weight;
                out.resize(n - 2);
            } else {
                break;
            }
        }
    }
    return out;
}

// The map's entries from the votes: one where the shift changes; of runs
// starting at one RVA, the last.
std::vector<Run> Entries(std::vector<Vote>& votes) {
    std::vector<Run> entries;
    for (const Run& r : Runs(votes)) {
        if (!entries.empty() && entries.back().first == r.first) entries.pop_back();
        const std::uint32_t shift = entries.empty() ? 0 : entries.back().shift;
        if (r.shift != shift) entries.push_back(r);
    }
    return entries;
}

std::uint32_t MapBy(const std::vector<Run>& entries, std::uint32_t x) {
    const auto e =
        std::upper_bound(entries.begin(), entries.end(), x, [](std::uint32_t v, const Run& r) { return v < r.first; });
    return e == entries.begin() ? x : x + std::prev(e)->shift;
}

// An x86-64 image's function table, by start.
struct Function {
    std::uint32_t begin, end, unwind;
};

std::vector<Function> Functions(const std::uint8_t* bytes, const exe::Image& image) {
    std::vector<Function> out;
    std::uint32_t o;
    const std::uint32_t count = image.dirSize[exe::kDirException] / 12;
    if (!image.Offset(image.dirRva[exe::kDirException], count * 12, o)) return out;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes + o + 12 * i;
        out.push_back({LoadU32LE(e), LoadU32LE(e + 4), LoadU32LE(e + 8)});
    }
    std::sort(out.begin(), out.end(), [](const Function& a, const Function& b) { return a.begin < b.begin; });
    return out;
}

}  // namespace

bool PlanStage(const std::uint8_t* old, std::uint32_t oldSize, const std::uint8_t* now, std::uint32_t newSize,
               exe::Stage& stage, const std::function<void(double)>& progress, bool wideBase) {
    Refs oldRefs, newRefs;
    if (!Find(old, oldSize, oldRefs) || !Find(now, newSize, newRefs) || oldRefs.image.is64 != newRefs.image.is64)
        return false;
    std::function<void(double)> matching;
    if (progress) {
        progress(kFindShare);
        matching = [&progress](double done) { progress(kFindShare + (1 - kFindShare) * done); };
    }
    std::vector<Vote> votes = Votes(oldRefs, newRefs, Matches(oldRefs.masked, newRefs.masked, matching));
    std::vector<Run> entries = Entries(votes);
    if (oldRefs.image.is64) {
        // The exception tables pair up by where the map takes each function.
        const std::vector<Function> from = Functions(old, oldRefs.image), to = Functions(now, newRefs.image);
        for (const Function& f : from) {
            const std::uint32_t begin = MapBy(entries, f.begin);
            const auto g = std::lower_bound(to.begin(), to.end(), begin,
                                            [](const Function& a, std::uint32_t b) { return a.begin < b; });
            if (g == to.end() || g->begin != begin) continue;
            votes.push_back({f.end - 1, g->end - f.end});
            votes.push_back({f.unwind, g->unwind - f.unwind});
        }
        entries = Entries(votes);
    }
    // The block states the bases' difference in 32 bits, unless wideBase.
    const std::int64_t baseDelta = std::int64_t(newRefs.image.imageBase - oldRefs.image.imageBase);
    if ((!wideBase && baseDelta != std::int32_t(baseDelta)) ||
        !stage.Reset(std::uint64_t(baseDelta), std::uint32_t(entries.size())))
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        stage.bounds[i] = entries[i].first;
        stage.shifts[i] = entries[i].shift;
    }
    return true;
}
void WriteStage(const exe::Stage& stage, std::vector<std::uint8_t>& out) {
    const auto number = [&](std::uint64_t v) {
        for (; v >= 0x80; v >>= 7) out.push_back(std::uint8_t(v | 0x80));
        out.push_back(std::uint8_t(v));
    };
    const auto zigzag = [](std::int64_t v) { return std::uint64_t(v) << 1 ^ std::uint64_t(v >> 63); };
    number(exe::kFamilies);
    number(zigzag(std::int32_t(stage.baseDelta)));
    number(stage.count);
    for (std::uint32_t i = 0; i < stage.count; ++i) {
        number(i == 0 ? stage.bounds[0] : stage.bounds[i] - stage.bounds[i - 1]);
        number(zigzag(std::int32_t(stage.shifts[i] - (i == 0 ? 0 : stage.shifts[i - 1]))));
    }
}

}  // namespace patchenc

// Which covers pay (cover_choice.h): a piece of the covered bytes at a time,
// one sample of it coded plain and as NEW less OLD, each over the same
// stretch of OLD around the sample's place under its cover.
#include "cover_choice.h"

#include <algorithm>
#include <atomic>

#include "patch_match_finder.h"
#include "run_together.h"
#include "step_coder.h"
#include "stream_coding.h"

namespace patchenc {
namespace {

// A piece of NEW [start, end) and the place of its sample: where half of
// the piece's differing bytes lie before, inside covers[cover].
struct Piece {
    std::uint32_t start, end;
    std::uint32_t at;
    std::size_t plain = 0, covered = 0;  // what its sample costs each way

    bool Pays() const { return covered <= plain; }
};

// NEW's bytes under the covers that differ from OLD's: only there can the
// two codings differ.
std::uint64_t Differing(const std::uint8_t* old, const std::uint8_t* newData, const std::vector<Cover>& covers) {
    std::uint64_t n = 0;
    for (const Cover& c : covers)
        for (std::uint32_t i = 0; i < c.length; ++i) n += newData[c.newAt + i] != old[c.oldAt + i];
    return n;
}

// Cuts NEW into pieces of about `weight` differing bytes under covers
// each, and at least `span` bytes long.
std::vector<Piece> PiecesOf(const std::uint8_t* old, const std::uint8_t* newData, const std::vector<Cover>& covers,
                            std::uint64_t weight, std::uint32_t span) {
    std::vector<Piece> pieces;
    Piece piece{};
    std::uint64_t seen = 0;
    bool atMiddle = false;
    for (const Cover& c : covers) {
        for (std::uint32_t i = 0; i < c.length; ++i) {
            if (newData[c.newAt + i] == old[c.oldAt + i]) continue;
            ++seen;
            // The last piece may hold fewer than half: its sample is at its
            // first differing byte until then.
            if (!atMiddle && (seen == 1 || seen * 2 >= weight)) {
                piece.at = c.newAt + i;
                atMiddle = seen * 2 >= weight;
            }
            if (seen >= weight && c.newAt + i + 1 - piece.start >= span) {
                piece.end = c.newAt + i + 1;
                pieces.push_back(piece);
                piece.start = piece.end;
                seen = 0;
                atMiddle = false;
            }
        }
    }
    if (seen > 0) {
        piece.end = covers.back().newAt + covers.back().length;
        pieces.push_back(piece);
    }
    return pieces;
}

// The covers that hold any of NEW's [from, to).
std::pair<const Cover*, const Cover*> CoversIn(const std::vector<Cover>& covers, std::uint32_t from, std::uint32_t to) {
    const Cover* first = &*std::upper_bound(covers.begin(), covers.end(), from,
                                            [](std::uint32_t p, const Cover& x) { return p < x.newAt + x.length; });
    const Cover* last = first;
    const Cover* const end = covers.data() + covers.size();
    while (last != end && last->newAt < to) ++last;
    return {first, last};
}

// The stretches of OLD a sample's codings see: under each cover that holds
// part of NEW's [from, to), reach bytes each side, merged where they meet.
struct Span {
    std::uint32_t lo, hi;
};
std::vector<Span> OldSpans(const std::vector<Cover>& covers, std::uint32_t from, std::uint32_t to,
                           std::uint32_t oldSize, std::uint32_t reach) {
    std::vector<Span> spans;
    const auto [first, last] = CoversIn(covers, from, to);
    for (const Cover* c = first; c != last; ++c) {
        const std::uint32_t lo = std::max(from, c->newAt) - c->newAt + c->oldAt;
        const std::uint32_t hi = std::min(to, c->newAt + c->length) - c->newAt + c->oldAt;
        spans.push_back(
            {lo - std::min(lo, reach), std::uint32_t(std::min<std::uint64_t>(oldSize, std::uint64_t(hi) + reach))});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
    std::vector<Span> merged;
    for (const Span& span : spans) {
        if (!merged.empty() && span.lo <= merged.back().hi)
            merged.back().hi = std::max(merged.back().hi, span.hi);
        else
            merged.push_back(span);
    }
    return merged;
}

// What one coding of the sample costs: OLD's spans, then NEW's [from, to),
// the bytes from `at` on counted; NEW's bytes under the covers made their
// difference from OLD when `covered`.
std::size_t SampleCost(const std::uint8_t* old, const std::vector<Span>& spans, const std::uint8_t* newData,
                       std::uint32_t from, std::uint32_t at, std::uint32_t to, const std::vector<Cover>& covers,
                       bool covered, int pb, std::uint32_t nice) {
    std::vector<std::uint8_t> data;
    for (const Span& span : spans) data.insert(data.end(), old + span.lo, old + span.hi);
    const std::uint32_t oldLength = std::uint32_t(data.size()), newLength = to - from;
    data.insert(data.end(), newData + from, newData + to);
    std::uint8_t* const now = data.data() + oldLength;
    if (covered) {
        const auto [first, last] = CoversIn(covers, from, to);
        for (const Cover* c = first; c != last; ++c) {
            const std::uint32_t lo = std::max(from, c->newAt), hi = std::min(to, c->newAt + c->length);
            for (std::uint32_t p = lo; p < hi; ++p)
                now[p - from] = std::uint8_t(now[p - from] - old[c->oldAt + (p - c->newAt)]);
        }
    }
    const Text text{data.data(), oldLength, newLength, pb};
    MatchFinder finder(text.data, text.oldSize, text.newSize);
    return CodedSizeFrom(text, finder, nice, at - from);
}

// Weighs one piece: its sample coded both ways, over the same stretches of
// OLD: those under the covers it meets.
void Weigh(Piece& piece, const std::uint8_t* old, std::uint32_t oldSize, const std::uint8_t* newData,
           std::uint32_t newSize, const std::vector<Cover>& covers, int pb, const CoverSampling& s) {
    const std::uint32_t at = std::min(piece.at - std::min(piece.at, s.block / 2), newSize - std::min(newSize, s.block));
    const std::uint32_t to = std::min(newSize, at + s.block), from = at - std::min(at, s.history);
    const std::vector<Span> spans = OldSpans(covers, from, to, oldSize, s.oldReach);
    piece.plain = SampleCost(old, spans, newData, from, at, to, covers, false, pb, s.nice);
    piece.covered = SampleCost(old, spans, newData, from, at, to, covers, true, pb, s.nice);
}

}  // namespace

std::vector<Cover> PayingCovers(const std::uint8_t* old, std::uint32_t oldSize, const std::uint8_t* newData,
                                std::uint32_t newSize, const std::vector<Cover>& covers, int pb,
                                const CoverSampling& sampling, SampleCosts& costs,
                                const std::function<void(double)>& progress) {
    if (covers.empty()) return covers;
    const std::uint64_t differing = Differing(old, newData, covers);
    if (differing == 0) return covers;
    const std::uint64_t weight = (differing + sampling.samples - 1) / sampling.samples;
    std::vector<Piece> pieces = PiecesOf(old, newData, covers, weight, sampling.span);

    // The pieces taken in turn by two cores, from one counter; the calling
    // thread reports how many are done after each of its own, and while it
    // waits for the other's last.
    std::atomic<std::size_t> next{0}, done{0};
    std::function<void()> report;
    if (progress) report = [&] { progress(double(done.load()) / double(pieces.size())); };
    const auto weighAll = [&](bool reporting) {
        for (std::size_t i; (i = next.fetch_add(1)) < pieces.size();) {
            Weigh(pieces[i], old, oldSize, newData, newSize, covers, pb, sampling);
            done.fetch_add(1);
            if (reporting && report) report();
        }
    };
    RunTogether([&] { weighAll(false); }, [&] { weighAll(true); }, report);
    for (const Piece& piece : pieces) {
        costs.plain += piece.plain;
        costs.paying += std::min(piece.plain, piece.covered);
    }

    // Each cover clipped to the pieces that pay.
    std::vector<Cover> kept;
    std::size_t k = 0;
    for (const Cover& c : covers) {
        const std::uint32_t end = c.newAt + c.length;
        for (std::uint32_t p = c.newAt; p < end;) {
            while (k < pieces.size() && pieces[k].end <= p) ++k;
            const std::uint32_t stop = k < pieces.size() ? std::min(end, pieces[k].end) : end;
            if (k == pieces.size() || pieces[k].Pays()) {
                if (!kept.empty() && kept.back().newAt + kept.back().length == p &&
                    kept.back().oldAt + kept.back().length == c.oldAt + (p - c.newAt))
                    kept.back().length += stop - p;
                else
                    kept.push_back({p, c.oldAt + (p - c.newAt), stop - p});
            }
            p = stop;
        }
    }
    return kept;
}

}  // namespace patchenc

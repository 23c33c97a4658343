// PackContainer: the suffix ranks, then the longest matches and the
// fewest-bits parse block by block, then the tokens. One array of four bytes
// per position serves all three: the suffix array, turned into the ranks in
// place, and the ranks replaced by the parse's steps as the search leaves
// them behind. Besides the input and the container, the packer's memory is
// that array, what the suffix sort needs besides (at most about one byte per
// position on executables), two bits per position for each thread's window
// sets, and a few blocks' matches.
#include <climits>
#include <string>

#include "encoder.h"
#include "encoder_messages.h"
#include "exceptions.h"
#include "invert_in_place.h"
#include "large_buffer.h"
#include "match_and_parse.h"
#include "payload_format.h"
#include "suffix_array.h"
#include "token_writer.h"

namespace {

// The sort's share of the step kSorting; the inversion takes the rest.
constexpr double kSortShare = 0.88;

}  // namespace

void RequirePackableSize(std::uint64_t size) {
    if (size > std::uint64_t(payload::kMaxDecodedLength))
        throw Exception(
            FormatText(encoder_msg::kInputTooLarge, std::to_string(size), std::to_string(payload::kMaxDecodedLength)));
}

std::vector<std::uint8_t> PackContainer(const std::uint8_t* data, std::size_t size, ProgressFn progress) {
    RequirePackableSize(size);
    const auto n = static_cast<std::int32_t>(size);
    const LargeArray<std::int32_t> ranks = NewLargeArray<std::int32_t>(size);
    SortProgressFn sorting;
    std::function<void(double)> inverting;
    if (progress) {
        progress(PackStep::kSorting, 0);
        sorting = [&progress](double done) { progress(PackStep::kSorting, kSortShare * done); };
        inverting = [&progress](double done) { progress(PackStep::kSorting, kSortShare + (1 - kSortShare) * done); };
    }
    BuildSuffixArray(data, size, ranks.get(), sorting);
    InvertInPlace(ranks.get(), n, inverting);
    MatchAndParse(data, n, ranks.get(), progress);
    return WriteContainer(data, size, reinterpret_cast<const std::uint32_t*>(ranks.get()), progress);
}

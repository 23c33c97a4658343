// PackContainer: longest matches, the fewest-bits parse, then the tokens.
#include <climits>
#include <string>

#include "encoder.h"
#include "encoder_messages.h"
#include "exceptions.h"
#include "match_finder.h"
#include "optimal_parse.h"
#include "token_writer.h"

void RequirePackableSize(std::uint64_t size) {
    if (size > std::uint64_t(INT_MAX))
        throw Exception(FormatMessage1(encoder_msg::kInputTooLarge, std::to_string(size)));
}

std::vector<std::uint8_t> PackContainer(const std::uint8_t* data, std::size_t size, ProgressFn progress) {
    RequirePackableSize(size);
    std::vector<MatchSet> matches = FindMatches(data, size, progress);
    ParseSteps(matches, progress);
    return WriteContainer(data, size, matches, progress);
}

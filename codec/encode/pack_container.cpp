// PackContainer: longest matches, the fewest-bits parse, then the tokens.
#include <climits>
#include <string>

#include "encoder.h"
#include "encoder_messages.h"
#include "exceptions.h"
#include "match_finder.h"
#include "optimal_parse.h"
#include "token_writer.h"

// Sizes up to INT_MAX pass, as the header's fields are signed 32-bit; anything larger raises
// Exception naming the size.
void RequirePackableSize(std::uint64_t size) {
    if (size > std::uint64_t(INT_MAX))
        throw Exception(FormatMessage1(encoder_msg::kInputTooLarge, std::to_string(size)));
}

std::vector<std::uint8_t> PackContainer(const std::uint8_t* data, std::size_t size, ProgressFn progress) {
    RequirePackableSize(size);
    // Shares of the work, as measured on executables and mixed data.
    constexpr double kMatchShare = 0.85;
    // Maps one stage's own 0-to-1 progress onto [from, from + share] of the whole, so matching
    // half done reports 0.425; without a callback each stage gets an empty function.
    auto report = [&progress](double from, double share) -> ProgressFn {
        if (!progress) return {};
        return [&progress, from, share](double done) { progress(from + share * done); };
    };
    std::vector<MatchSet> matches = FindMatches(data, size, report(0, kMatchShare));
    ParseSteps(matches, report(kMatchShare, 1 - kMatchShare));
    std::vector<std::uint8_t> container = WriteContainer(data, size, matches);
    // The coding stage gets no callback, so the end is reported here.
    if (progress) progress(1.0);
    return container;
}

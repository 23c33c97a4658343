// A banner file made into the BANNER resource and a carried one read back,
// judged by the banner's rules (banner_rules.h) and worded for the
// publisher.
#include "banner_text.h"

#include <algorithm>

#include "banner_format.h"
#include "banner_rules.h"
#include "exceptions.h"
#include "message_format.h"
#include "messages.h"

namespace packer {

namespace {

namespace m = packer_msg;
using payload::BannerResult;

// Turns a verdict into either a plain return (accepted) or an Exception worded from packer_msg.
// The line and count are made text up front because most cases quote one of them. Empty text
// quotes neither.
void RequireAccepted(const payload::BannerVerdict& verdict) {
    const std::string line = std::to_string(verdict.line), count = std::to_string(verdict.count);
    switch (verdict.result) {
    case BannerResult::kAccepted:
        return;
    case BannerResult::kEmpty:
        throw Exception(m::kBannerEmpty);
    case BannerResult::kNotUtf8:
        throw Exception(FormatText(m::kBannerNotUtf8, line));
    case BannerResult::kControl:
        throw Exception(FormatText(m::kBannerControl, line));
    case BannerResult::kTooManyLines:
        throw Exception(FormatText(m::kBannerTooManyLines, count, std::to_string(payload::kMaxBannerLines)));
    case BannerResult::kTooWide:
        // The last figure is how many characters as wide as U+3000 fit on a line: the width limit
        // divided by the width BannerCharWidth gives that character.
        throw Exception(FormatText(m::kBannerTooWide, line, count, std::to_string(payload::kMaxBannerLineWidth),
                                   std::to_string(payload::kMaxBannerLineWidth / payload::BannerCharWidth(U'\u3000'))));
    case BannerResult::kTooLarge:
        throw Exception(FormatText(m::kBannerTooLarge, count, std::to_string(payload::kMaxBannerBytes)));
    }
}

}  // namespace

// The file is first normalised by BannerResourceText, and only then checked by the write-side
// rules. Faults are therefore judged on the text as it will be carried, and that same normalised
// text is what is returned.
ByteVector BannerResourceOf(const ByteVector& file) {
    const std::string text = payload::BannerResourceText(std::string(file.begin(), file.end()));
    RequireAccepted(payload::CheckBannerToWrite(text.data(), text.size()));
    return ByteVector(text.begin(), text.end());
}

// Checks with the rules for a carried resource (CheckBannerResource), not the write-side ones, and
// then splits the text at each LF.
std::vector<std::string> CarriedBannerLines(const ByteVector& resource) {
    const std::string text(resource.begin(), resource.end());
    RequireAccepted(payload::CheckBannerResource(text.data(), text.size()));
    std::vector<std::string> lines;
    // The loop runs while start <= size, so the piece after the last LF is kept even when it is
    // empty: "a\nb" gives "a","b" and "a\n" gives "a","". A missing LF (npos) is clamped to the
    // end by min.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace packer

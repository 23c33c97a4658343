// The rules of the BANNER resource (banner_format.h), checked once for all
// three that read or write it: the window draws a resource only when
// CheckBannerResource accepts it, the packer's info reads it the same way,
// and the packer writes only text that CheckBannerToWrite accepts. A
// verdict is a result, never a text: each user words it.
#pragma once

#include <cstddef>
#include <string>

namespace payload {

enum class BannerResult {
    kAccepted,
    kEmpty,         // no text at all
    kNotUtf8,       // `line` is not UTF-8
    kControl,       // `line` holds a control character
    kTooManyLines,  // `count` lines, more than the banner's places
    kTooWide,       // `line` is `count` pixels wide, more than the banner holds
    kTooLarge,      // `count` bytes, more than the resource may hold
};

// A result and where it was found: the line (from 1) and the number the
// fault is about.
struct BannerVerdict {
    BannerResult result = BannerResult::kAccepted;
    int line = 0;
    std::size_t count = 0;

    bool Accepted() const { return result == BannerResult::kAccepted; }
};

// The rules SETUP.exe checks of text[0, size), in this order: some text,
// then each line's characters, the number of lines and the size. The
// width is not measured.
BannerVerdict CheckBannerResource(const char* text, std::size_t size);

// The same with each line measured (BannerCharWidth) after the number of
// lines: what the packer writes.
BannerVerdict CheckBannerToWrite(const char* text, std::size_t size);

// The checks of both: with kMeasure, each line is measured by `width`;
// without, the width is not checked (and SETUP.exe, which checks only
// that way, holds no code that measures). Instantiated in banner_rules.cpp.
template <bool kMeasure>
BannerVerdict CheckBannerText(const char* text, std::size_t size, int (*width)(char32_t));

// A publisher's banner file as the resource's text: UTF-8 with or without a
// byte order mark (dropped), lines ended by CRLF or LF (LF in the resource),
// a tab drawn as a space, and the line ends at the end dropped. Not checked.
std::string BannerResourceText(const std::string& file);

}  // namespace payload

// The raw-data resource "BANNER" (payload_checksum.h): an update's own lines
// for the main window's banner, drawn instead of the built-in four with the
// same font, colour and places (the first line where the built-in first one
// stands, and so on; an empty line leaves its place empty).
//
// Its bytes are UTF-8 text without a byte order mark, lines separated by LF
// alone (no CR, no line end after the last), one to kMaxBannerLines lines,
// no control characters (U+0000-U+001F but LF, U+007F-U+009F), at most
// kMaxBannerBytes bytes. The packer writes only such text, each line at most
// kMaxBannerLineWidth pixels wide as BannerCharWidth counts. SETUP.exe draws
// its built-in lines in place of a resource that breaks any of these rules
// but the width; it does not measure, and a line too wide is cut at the
// banner's edge.
#pragma once

#include <cstddef>

namespace payload {

inline constexpr int kMaxBannerLines = 4;
inline constexpr std::size_t kMaxBannerBytes = 1024;
// The banner is 512 pixels wide and its lines start 10 pixels in; a line
// keeps the same margin on the right.
inline constexpr int kMaxBannerLineWidth = 512 - 2 * 10;

// How far a character moves the pen in the banner's font, in pixels: the
// proportional gothic face (ＭＳ Ｐゴシック) at a 16-pixel em, the most the
// banner's 16-pixel character cell holds. SETUP.exe draws in that face or,
// on a system without it, in IPAPGothic, whose widths these are. Printable ASCII, the CJK symbols and
// kana (U+3000-U+30FF) and the full- and half-width forms (U+FF00-U+FFEF)
// come from a table of the face's advance widths, rounded to pixels; every
// other character, kanji among them, counts the full em, 16, which no glyph
// of the face exceeds.
int BannerCharWidth(char32_t c);

}  // namespace payload

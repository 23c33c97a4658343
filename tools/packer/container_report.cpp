// Refusing and describing containers as unpack and info read them, in the
// packer's words; container_fit.h reads them.
#include "container_report.h"

#include <array>
#include <cstdio>

#include "container_fit.h"
#include "message_format.h"
#include "messages.h"

namespace packer {

namespace {

namespace m = packer_msg;

// Printable ASCII, 0x20 to 0x7E, shows as itself. Any other byte shows as \xHH, so 0x05 becomes
// "\x05". Eight chars hold those four and the terminator.
std::string Printable(std::uint8_t c) {
    if (c >= 0x20 && c < 0x7F) return std::string(1, char(c));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    return hex;
}

// The bytes in hex, one space apart; empty when all are zero.
template <std::size_t N>
std::string NonZeroHex(const std::array<std::uint8_t, N>& bytes) {
    // Bytes {0x00, 0x1a} give "00 1a", and {0, 0} gives "". Each hex buffer holds two digits and
    // the terminator.
    std::string text;
    bool any = false;
    for (std::size_t i = 0; i < N; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += (i > 0 ? " " : "") + std::string(hex);
        any = any || bytes[i] != 0;
    }
    return any ? text : std::string();
}

// A header's length as shown: grouped, or negative as it is.
std::string Signed(std::int64_t n) { return n < 0 ? std::to_string(n) : Grouped(std::uint64_t(n)); }

}  // namespace

// Only kDamaged gets past the first two tests. The negative message is also used when the file is
// shorter than a header, where size minus the header size would wrap. Otherwise both counts are
// named: a claimed n = 100 in a 60-byte file reports 100 against 44, taking a 16-byte header.
void RequireContainer(const std::uint8_t* head, std::size_t headSize, std::uint64_t size) {
    const publish::ContainerFit fit = publish::FitAsContainer(head, headSize, size);
    if (fit == publish::ContainerFit::kNone) throw Exception(m::kNeither);
    if (fit == publish::ContainerFit::kContainer) return;
    const std::int32_t n = payload::Header::Read(head).tokenStreamLength;
    if (n < 0 || size < std::uint64_t(payload::kHeaderSize))
        throw Exception(FormatText(m::kContainerNegative, std::to_string(n)));
    throw Exception(FormatText(m::kContainerShort, std::to_string(n), std::to_string(size - payload::kHeaderSize)));
}

void ContainerInfo(CommandContext& c, const std::string& in, const ByteVector& head, std::uint64_t size) {
    const publish::ContainerFit fit = publish::FitAsContainer(head.data(), head.size(), size);
    if (fit == publish::ContainerFit::kNone) throw Exception(m::kNeither);
    const publish::ContainerHeaderView view = publish::ViewContainerHeader(head.data(), size);
    // Both lengths are widened to int64 for Signed, which shows a negative length as it is.
    const std::int64_t n = view.header.tokenStreamLength, l = view.header.decodedLength;
    c.out << FormatText(m::kInfoContainer, in)
          << FormatText(m::kInfoSignature, Printable(view.header.signature[0]) + Printable(view.header.signature[1]))
          << FormatText(m::kInfoTokens, Signed(n)) << FormatText(m::kInfoDecoded, Signed(l))
          << FormatText(m::kInfoFileSize, Grouped(size));
    // The ratio is taken only when the decoded length is positive, so there is no division by zero
    // or by a negative number. Tokens n = 484 with a 16-byte header against l = 1000 compares 500
    // with 1000.
    if (l > 0) c.out << FormatText(m::kInfoRatio, Percent(double(n) + payload::kHeaderSize, double(l)));
    if (view.otherSignature) c.out << m::kInfoOtherSignature;
    if (const std::string unused = NonZeroHex(view.unused); !unused.empty())
        c.out << FormatText(m::kInfoUnusedBytes, unused);
    if (const std::string reserved = NonZeroHex(view.zero); !reserved.empty())
        c.out << FormatText(m::kInfoReservedBytes, reserved);
    if (l < 0) c.out << m::kInfoNegativeLength;
    // A damaged container throws here, after its header lines are shown, so the trailing-bytes
    // line is printed only for one that fits.
    if (fit == publish::ContainerFit::kDamaged) RequireContainer(head.data(), head.size(), size);
    if (view.trailing > 0) c.out << FormatText(m::kInfoTrailingBytes, Grouped(view.trailing));
}

}  // namespace packer

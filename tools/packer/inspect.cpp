// info and verify: what a container or SETUP.exe holds, and whether a
// SETUP.exe carries exactly a given build. Files are taken for what their
// bytes say they are (file_kind.h), never for their names.
#include <cstdio>

#include "carried_build.h"
#include "command_context.h"
#include "file_kind.h"
#include "file_system.h"
#include "messages.h"
#include "payload_format.h"
#include "setup_contents.h"

namespace {

namespace m = packer_msg;

std::string Percent(double part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", 100.0 * part / whole);
    return text;
}

std::string Printable(std::uint8_t c) {
    if (c >= 0x20 && c < 0x7F) return std::string(1, char(c));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    return hex;
}

// The header of a container of `size` bytes; a header that claims more
// than the file holds makes it damaged.
void ContainerInfo(CommandContext& c, const std::string& in, const Bytes& head, std::uint64_t size) {
    const payload::Header header = payload::Header::Read(head.data());
    const std::int64_t n = header.tokenStreamLength, l = header.decodedLength;
    c.out << m::kLabelContainer << in << '\n'
          << m::kLabelSignature << Printable(header.signature[0]) << Printable(header.signature[1]) << '\n'
          << m::kLabelTokens << n << m::kBytes << '\n'
          << m::kLabelDecoded << l << m::kBytes << '\n'
          << m::kLabelFile << size << m::kBytes << '\n';
    if (l > 0) c.out << m::kLabelRatio << Percent(double(n) + payload::kHeaderSize, double(l)) << m::kRatioNote << '\n';
    if (std::uint64_t(n) > size - payload::kHeaderSize)
        throw Exception(FormatMessage1(FormatMessage1(m::kContainerShort, std::to_string(n)).c_str(),
                                       std::to_string(size - payload::kHeaderSize)));
}

// The SETUP.exe's contents; a file that is not one fails with `pattern`
// and the reason.
SetupContents SetupOf(const Bytes& image, const char* pattern) {
    if (!HasPeHeaders(image)) {
        const bool container = HasContainerHeader(image.data(), image.size());
        throw Exception(FormatMessage1(pattern, container ? m::kIsContainer : m::kNoPeHeaders));
    }
    try {
        return ReadSetupContents(image);
    } catch (const PeError& e) {
        throw Exception(FormatMessage1(pattern, e.Message()));
    }
}

void SetupInfo(CommandContext& c, const std::string& in, const Bytes& image) {
    const SetupContents contents = SetupOf(image, m::kNeitherBecause);
    DigestStream discard;
    const BuildDigest build = DecodeCarried(contents, discard);
    std::string signature = m::kUnsigned;
    if (contents.signatureSize != 0)
        signature = FormatMessage1(m::kAuthenticode, std::to_string(contents.signatureSize));
    c.out << m::kLabelSetup << in << " (" << MachineName(contents.machine) << ", " << image.size() << m::kBytes << ")\n"
          << m::kLabelBuild << build.size << m::kBytes << '\n'
          << m::kLabelCrc << CrcText(build.crc32) << m::kRecordChecked << '\n'
          << m::kSha256Prefix << build.sha256 << '\n'
          << m::kLabelContainer << contents.container.size() << m::kBytes << ", "
          << (build.size ? Percent(double(contents.container.size()), double(build.size)) : std::string("-"))
          << m::kRatioNote << '\n'
          << m::kLabelSigned << signature << '\n'
          << m::kLabelKit << (contents.kitVersion.empty() ? m::kUnknownKit : contents.kitVersion) << '\n';
}

}  // namespace

void Info(CommandContext& c, const std::string& in) {
    c.file = in;
    if (IdentifyFile(in).directory) throw Exception(m::kDirectory);
    InputFile input(in);
    Bytes head(payload::kHeaderSize);
    head.resize(input.Read(head.data(), head.size()));
    input.Check();
    if (HasContainerHeader(head.data(), head.size())) {
        const std::uint64_t size = input.Regular() ? input.Size() : ReadToEnd(input, head).size();
        return ContainerInfo(c, in, head, size);
    }
    if (head.size() < 2 || head[0] != 'M' || head[1] != 'Z') throw Exception(m::kNeither);
    SetupInfo(c, in, ReadToEnd(input, std::move(head)));
}

void Verify(CommandContext& c, const std::string& setup, const std::string& game) {
    c.file = setup;
    if (IdentifyFile(setup).directory) throw Exception(m::kDirectory);
    const SetupContents contents = SetupOf(ReadWholeFile(setup), m::kNotSetup);
    c.file = game;
    if (IdentifyFile(game).directory) throw Exception(m::kDirectory);
    const Bytes expected = ReadWholeFile(game);
    c.file = setup;
    DigestStream compare(nullptr, &expected);
    const BuildDigest carried = DecodeCarried(contents, compare);
    if (compare.SameAsExpected()) {
        c.out << FormatMessage1(m::kVerified, setup) << game << " (" << carried.size << m::kBytes << ", "
              << m::kSha256Prefix << carried.sha256 << ")\n";
        return;
    }
    const BuildDigest given = DigestOf(expected);
    throw DetailedFailure(FormatMessage1(m::kOtherBuild, game),
                          m::kCarriedLine + std::to_string(carried.size) + m::kBytes + "  " + m::kSha256Prefix +
                              carried.sha256 + "\n" + m::kGivenLine + std::to_string(given.size) + m::kBytes + "  " +
                              m::kSha256Prefix + given.sha256 + "\n");
}

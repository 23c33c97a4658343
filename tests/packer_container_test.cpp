// packer unpack and info on every container the format allows, made by
// hand: any signature, any bytes where the decoder does not look, a negative
// decoded length (nothing to write), a decoded length short of the tokens,
// bytes after the token stream. Each result is checked against the bytes
// the tokens spell and against the updater's own decoder reading the file
// as SETUP.exe reads its payload. Files that are not containers (text,
// random bytes, headers the file does not bear out) are refused with one
// line, and an existing output that looks like a container is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container_builder.h"
#include "packer_fixture.h"
#include "payload_format.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <fstream>
#include <thread>
#endif

namespace {

using namespace test_inputs;

// "abc", a short match and a near match three back, then "X":
// "abcabcabcaX".
TokenWriter Tokens() {
    TokenWriter t;
    t.Literals({'a', 'b', 'c'}).Short(3, 4).Near(3, 3).Literal('X');
    return t;
}
const std::string kSpelled = "abcabcabcaX";

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The container with bytes set at offsets (the header's included).
Bytes With(Bytes container, std::vector<std::pair<std::size_t, std::uint8_t>> bytes) {
    for (const auto& [at, value] : bytes) container[at] = value;
    return container;
}

Bytes WithN(Bytes container, std::int32_t n) {
    payload::StoreLE32(container.data() + payload::kTokenStreamLengthAt, n);
    return container;
}

class PackerContainer : public PackerCommandLine {};

TEST_F(PackerContainer, UnpackDecodesEveryContainerAsTheUpdaterDoes) {
    const Bytes standard = Tokens().Container(11);
    const struct {
        const char* what;
        Bytes container;
        std::string decoded;                 // what the tokens spell
        std::vector<std::string> infoLines;  // "unusual" lines info must show (and no others)
    } cases[] = {
        {"the packer's own", standard, kSpelled, {}},
        {"another signature",
         With(standard, {{0, 'Z'}, {1, 'Z'}}),
         kSpelled,
         {"signature     ZZ\n", "unusual       its signature is not OV"}},
        {"the DOS header's signature, without PE headers",
         With(standard, {{0, 'M'}, {1, 'Z'}}),
         kSpelled,
         {"signature     MZ\n", "unusual       its signature is not OV"}},
        {"bytes 2-3 not zero",
         With(standard, {{2, 0x01}, {3, 0xFE}}),
         kSpelled,
         {"unusual       bytes 2-3 are 01 fe, not zero"}},
        {"bytes 12-15 not zero",
         With(standard, {{12, 0xDE}, {13, 0xAD}, {14, 0xBE}, {15, 0xEF}}),
         kSpelled,
         {"unusual       bytes 12-15 are de ad be ef, not zero"}},
        {"every unexamined byte set",
         With(standard, {{0, 0x00}, {1, 0xFF}, {2, 0x80}, {3, 0x7F}, {12, 1}, {13, 0}, {14, 0}, {15, 0}}),
         kSpelled,
         {"signature     \\x00\\xFF\n", "unusual       its signature is not OV", "unusual       bytes 2-3 are 80 7f",
          "unusual       bytes 12-15 are 01 00 00 00"}},
        {"a negative decoded length",
         Tokens().Container(-5),
         "",
         {"decoded       -5 bytes\n", "unusual       its decoded length is negative: it decodes to nothing"}},
        {"the most negative decoded length, another signature",
         With(Tokens().Container(INT32_MIN), {{0, '?'}}),
         "",
         {"unusual       its signature is not OV", "unusual       its decoded length is negative"}},
        // The decoder stops once 5 bytes are produced, but the match that
        // crossed 5 is written whole: 7 bytes, as SETUP.exe writes them.
        {"a decoded length ending inside a match", Tokens().Container(5), "abcabca", {}},
        {"the marks, bytes after the token stream",
         Concat({standard, AsBytes("junk")}),
         kSpelled,
         {"unusual       4 bytes follow the token stream"}},
        {"the marks, an empty token stream", TokenWriter().Container(0), "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("in.ovk", c.container);
        ASSERT_EQ(Run({"unpack", PathOf("in.ovk"), PathOf("out.bin")}), 0) << err_.str();
        EXPECT_EQ(err_.str(), "");
        const Bytes written = Read("out.bin");
        EXPECT_TRUE(written == AsBytes(c.decoded)) << std::string(written.begin(), written.end());
        EXPECT_TRUE(written == Decode(c.container)) << "differs from the updater's decoder";

        ASSERT_EQ(Run({"info", PathOf("in.ovk")}), 0) << err_.str();
        const std::string info = out_.str();
        EXPECT_EQ(info.rfind("container     " + PathOf("in.ovk") + "\n", 0), 0u) << info;
        EXPECT_NE(info.find("file          " + std::to_string(c.container.size()) + " bytes\n"), std::string::npos);
        std::size_t unusual = 0;
        for (std::size_t at = info.find("unusual "); at != std::string::npos; at = info.find("unusual ", at + 1))
            ++unusual;
        std::size_t expectedUnusual = 0;
        for (const std::string& line : c.infoLines) {
            EXPECT_NE(info.find(line), std::string::npos) << line << "\nin\n" << info;
            expectedUnusual += line.rfind("unusual ", 0) == 0;
        }
        EXPECT_EQ(unusual, expectedUnusual) << info;

        // A container carries no patches to rebuild from.
        Write("old.exe", Program());
        EXPECT_EQ(Run({"unpack", PathOf("in.ovk"), PathOf("out.bin"), "--from", PathOf("old.exe")}), 1);
        EXPECT_EQ(err_.str(),
                  "packer: " + PathOf("in.ovk") + ": carries the whole build and no patches; --from does not apply\n");
    }
}

TEST_F(PackerContainer, FilesThatAreNotContainersAreRefusedWithOneLine) {
    const Bytes standard = Tokens().Container(11);
    const Bytes otherSignature = With(standard, {{0, 'Z'}, {1, 'Z'}});
    const std::string neither = "is neither a container nor a SETUP.exe";
    Bytes farBeforeTheStart = TokenWriter().Literal('a').Far(100, 3).Container(4);
    farBeforeTheStart[0] = 'Z';
    const struct {
        const char* what;
        Bytes file;
        std::string cause;
        bool infoFails;  // info shows a container's header without decoding it
    } cases[] = {
        {"a README", AsBytes("OVAK update kit\n\nRun SETUP.exe in the game's folder.\n"), neither, true},
        {"random bytes", RandomBytes(5000, 90), neither, true},
        {"shorter than a header", AsBytes("OV"), neither, true},
        {"no marks, a header claiming more than the file", WithN(otherSignature, std::int32_t(otherSignature.size())),
         neither, true},
        {"no marks, bytes after the token stream", Concat({otherSignature, AsBytes("junk")}), neither, true},
        {"no marks, an empty token stream", With(TokenWriter().Container(0), {{0, 'Z'}}), neither, true},
        {"the marks, a header claiming more than the file", WithN(standard, 100),
         "is a damaged container: its header claims 100 token-stream bytes, the file holds " +
             std::to_string(standard.size() - 16),
         true},
        {"the marks, a negative token-stream length", WithN(standard, -1),
         "is a damaged container: its header claims a negative token-stream length (-1)", true},
        {"no marks, a token stream that fits but does not decode", farBeforeTheStart,
         "is a damaged container: its token stream is malformed or cut short", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("in.bin", c.file);
        EXPECT_EQ(Run({"unpack", PathOf("in.bin"), PathOf("out.bin")}), 1);
        EXPECT_EQ(err_.str(), "packer: " + PathOf("in.bin") + ": " + c.cause + "\n");
        EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
        const int info = Run({"info", PathOf("in.bin")});
        EXPECT_EQ(info, c.infoFails ? 1 : 0) << err_.str();
        if (c.infoFails) {
            EXPECT_NE(err_.str().find(c.cause + "\n"), std::string::npos) << err_.str();
        }
    }
}

// An output that looks like a container, by the same rule or by the marks
// alone, is left alone without --force; other files are replaced.
TEST_F(PackerContainer, AnOutputThatLooksLikeAContainerIsLeftAlone) {
    const Bytes standard = Tokens().Container(11);
    Write("in.ovk", standard);
    const struct {
        const char* what;
        Bytes existing;
        bool refused;
    } cases[] = {
        {"another signature", With(standard, {{0, 'Z'}, {1, 'Z'}}), true},
        {"a negative decoded length", Tokens().Container(-1), true},
        {"the marks, damaged", WithN(standard, 1000), true},
        {"text", AsBytes("notes about the build\n"), false},
        {"no marks, bytes after the token stream", Concat({With(standard, {{0, 'Z'}}), AsBytes("x")}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("out.bin", c.existing);
        EXPECT_EQ(Run({"unpack", PathOf("in.ovk"), PathOf("out.bin")}), c.refused ? 1 : 0) << err_.str();
        if (c.refused) {
            EXPECT_EQ(
                err_.str().rfind("packer: " + PathOf("out.bin") + ": exists and is a container; it is left alone", 0),
                0u)
                << err_.str();
            EXPECT_TRUE(Read("out.bin") == c.existing);
            EXPECT_EQ(Run({"unpack", PathOf("in.ovk"), PathOf("out.bin"), "--force"}), 0) << err_.str();
        }
        EXPECT_TRUE(Read("out.bin") == AsBytes(kSpelled));
    }
}

#ifndef _WIN32
// From a pipe, whose size is known only at its end: a container without
// the marks is read whole and then told by the same rule.
TEST_F(PackerContainer, APipeIsToldByTheSameRule) {
    const Bytes otherSignature = With(Tokens().Container(-3), {{0, 'Z'}, {1, 'Z'}});
    const struct {
        const char* what;
        Bytes sent;
        int status;
    } cases[] = {
        {"no marks, a negative decoded length", otherSignature, 0},
        {"no marks, bytes after the token stream", Concat({otherSignature, AsBytes("x")}), 1},
        {"the marks", Tokens().Container(11), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = PathOf("in.pipe");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] {
            std::ofstream(fifo, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.sent.data()), std::streamsize(c.sent.size()));
        });
        const int status = Run({"unpack", fifo, PathOf("out.bin")});
        writer.join();
        fs::remove(fifo);
        ASSERT_EQ(status, c.status) << err_.str();
        if (c.status == 0) {
            EXPECT_TRUE(Read("out.bin") == Decode(c.sent));
        } else {
            EXPECT_EQ(err_.str(), "packer: " + fifo + ": is neither a container nor a SETUP.exe\n");
        }
        fs::remove(dir_ / "out.bin");
    }
}
#endif

}  // namespace

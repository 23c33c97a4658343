// The packer's command line: its commands, help, version and usage errors,
// failures that name the file with the system's reason, refusals of
// mistakes (every file left as it was), outputs that replace their targets
// whole, SETUP.exe from a stub, mapped and piped inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "container_builder.h"
#include "digest_text.h"
#include "exceptions.h"
#include "file_system.h"
#include "message_format.h"
#include "packer_fixture.h"
#include "payload_checksum.h"
#include "pe_resources.h"
#include "stub_builder.h"
#include "test_inputs.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <thread>
#endif

namespace {

using namespace test_inputs;

// pack's container must equal PackContainer's, and its --checksum file must equal
// MakeChecksumRecord's. The summary reports the input as 45,000 bytes: 40,000 of text plus 5,000
// random.
TEST_F(PackerCommandLine, PackUnpackAndInfo) {
    const Bytes input = Concat({Text(40000, 30), RandomBytes(5000, 31)});
    Write("in.bin", input);
    ASSERT_EQ(Run({"pack", PathOf("in.bin"), PathOf("out.ov"), "--checksum", PathOf("out.sum")}), 0) << err_.str();
    const Bytes container = ReadFile(dir_ / "out.ov");
    EXPECT_EQ(container, PackContainer(input.data(), input.size()));
    const auto record = MakeChecksumRecord(input.data(), input.size());
    EXPECT_EQ(ReadFile(dir_ / "out.sum"), Bytes(record.begin(), record.end()));
    EXPECT_EQ(out_.str(), PathOf("out.ov") + ": " + packer::Grouped(container.size()) + " bytes, " + PathOf("in.bin") +
                              " packed from 45,000 bytes; its integrity record in " + PathOf("out.sum") + "\n");

    // unpack must give back the input exactly, and its summary names the output first.
    ASSERT_EQ(Run({"unpack", PathOf("out.ov"), PathOf("back.bin")}), 0) << err_.str();
    EXPECT_TRUE(ReadFile(dir_ / "back.bin") == input);
    EXPECT_EQ(out_.str(), PathOf("back.bin") + ": 45,000 bytes, the build " + PathOf("out.ov") + " carries\n");

    ASSERT_EQ(Run({"info", PathOf("out.ov")}), 0) << err_.str();
    const std::string info = out_.str();
    EXPECT_NE(info.find("OV"), std::string::npos) << info;
    // info reports the token stream as the container less its 16-byte header.
    EXPECT_NE(info.find("token stream  " + packer::Grouped(container.size() - 16) + " bytes\n"), std::string::npos)
        << info;
    EXPECT_NE(info.find("decoded       45,000 bytes\n"), std::string::npos) << info;
    // Some percentage must appear in the report, whatever its value.
    EXPECT_NE(info.find('%'), std::string::npos) << info;
}

// Grouped puts a comma every three digits from the right, up to the largest 64-bit value. Counted
// picks the singular template only for exactly 1, so 0 takes the plural.
TEST(MessageFormat, CountsAreGroupedAndCounted) {
    const struct {
        std::uint64_t n;
        const char* grouped;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1291017, "1,291,017"},
        {18446744073709551615u, "18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases) EXPECT_EQ(packer::Grouped(c.n), c.grouped);
    constexpr Template<1> one{"%s build"}, many{"%s builds"};
    EXPECT_EQ(packer::Counted(1, one, many), "1 build");
    EXPECT_EQ(packer::Counted(2, one, many), "2 builds");
    EXPECT_EQ(packer::Counted(0, one, many), "0 builds");
}

// Help wins wherever it appears and over any other mistake, such as the unknown --bogus before it:
// the exit is 0, the text goes to standard output, and nothing goes to standard error. A command
// given before it narrows the help to that command's usage.
TEST_F(PackerCommandLine, HelpAndVersionGoToStandardOutput) {
    const struct {
        std::vector<std::string> args;
        std::string starts;
    } cases[] = {
        {{"--help"}, "usage: packer pack IN OUT"},
        {{"-h"}, "usage: packer pack IN OUT"},
        {{"pack", "--help"}, "usage: packer pack IN OUT [--checksum SUMFILE] [--force]\n"},
        {{"verify", "a", "-h"}, "usage: packer verify SETUP.exe GAME.EXE [--from OLD]... [--signed]\n"},
        {{"setup", "x", "--bogus", "--help"}, "usage: packer setup PAYLOAD OUT"},
        {{"--version"}, "packer "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(Run(c.args), 0);
        EXPECT_EQ(out_.str().rfind(c.starts, 0), 0u) << out_.str();
        EXPECT_EQ(err_.str(), "");
    }
    // --version prints one line that is longer than packer followed by a space and a newline, so
    // it carries some version text.
    Run({"--version"});
    const std::string version = out_.str();
    EXPECT_EQ(std::count(version.begin(), version.end(), '\n'), 1) << version;
    EXPECT_GT(version.size(), std::string("packer \n").size());
}

// Each usage error exits 2, with packer: and the problem on the first line, the usage text right
// after that line, and nothing on standard output.
TEST_F(PackerCommandLine, UsageErrorsSayWhatIsWrongThenShowTheUsage) {
    const struct {
        std::vector<std::string> args;
        std::string problem;
        std::string usage;
    } cases[] = {
        {{}, "no command given", "usage: packer pack IN OUT"},
        {{"squeeze", "a", "b"}, "unknown command 'squeeze'", "usage: packer pack IN OUT"},
        {{"--frob"}, "unknown option '--frob'", "usage: packer pack IN OUT"},
        {{"pack"}, "missing argument IN", "usage: packer pack "},
        {{"pack", "a"}, "missing argument OUT", "usage: packer pack "},
        {{"pack", "a", "b", "--checksum"}, "option --checksum needs a value", "usage: packer pack "},
        {{"pack", "a", "b", "--checksum", "c", "--checksum", "d"},
         "option --checksum is given twice",
         "usage: packer pack "},
        {{"pack", "a", "b", "--sum", "c"}, "unknown option '--sum'", "usage: packer pack "},
        {{"pack", "a", "b", "--stub", "c"}, "unknown option '--stub'", "usage: packer pack "},
        {{"unpack", "a"}, "missing argument OUT", "usage: packer unpack "},
        {{"info"}, "missing argument FILE", "usage: packer info "},
        {{"info", "a", "b"}, "unexpected argument 'b'", "usage: packer info "},
        {{"info", "a", "--force"}, "unknown option '--force'", "usage: packer info "},
        {{"verify", "a"}, "missing argument GAME.EXE", "usage: packer verify "},
        {{"setup", "a", "b", "--stub"}, "option --stub needs a value", "usage: packer setup "},
        {{"setup", "a", "b", "c"}, "unexpected argument 'c'", "usage: packer setup "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        EXPECT_EQ(Run(c.args), 2);
        const std::string err = err_.str();
        const std::string first = "packer: " + c.problem + "\n";
        EXPECT_EQ(err.rfind(first, 0), 0u) << err;
        // find returning exactly first.size() puts the usage immediately after the problem's line,
        // with nothing in between.
        EXPECT_EQ(err.find(c.usage), first.size()) << err;
        EXPECT_EQ(out_.str(), "");
    }
}

TEST_F(PackerCommandLine, FailuresNameTheFileOnceWithTheSystemsReason) {
    Write("in.bin", Text(1000, 40));
    Bytes container = PackContainer(Text(1000, 40).data(), 1000);
    // With the file now N bytes long, the header still claims the uncut stream, (N + 10) - 16 = N
    // - 6 bytes, against the N - 16 bytes the file holds; this is the message the unpack case
    // expects.
    container.resize(container.size() - 10);  // cut short
    Write("cut.ovk", container);
    Write("game.exe", Program());
    const struct {
        std::vector<std::string> args;
        std::string named;
        std::string cause;
    } cases[] = {
        {{"pack", PathOf("missing.bin"), PathOf("out.ov")}, PathOf("missing.bin"), "cannot open: "},
        {{"pack", PathOf("in.bin"), PathOf("no/such/dir/out.ov")},
         PathOf("no/such/dir/out.ov"),
         "folder " + PathOf("no/such/dir") + " does not exist\n"},
        {{"pack", PathOf("in.bin"), PathOf("out.ov"), "--checksum", PathOf("no/dir/s")},
         PathOf("no/dir/s"),
         "folder " + PathOf("no/dir") + " does not exist\n"},
        {{"setup", PathOf("game.exe"), PathOf("nodir/SETUP.exe"), "--stub", PathOf("nostub.exe")},
         PathOf("nodir/SETUP.exe"),
         "folder " + PathOf("nodir") + " does not exist\n"},
        {{"unpack", PathOf("cut.ovk"), PathOf("back.bin")},
         PathOf("cut.ovk"),
         "is a damaged container: its header claims " + std::to_string(container.size() - 6) +
             " token-stream bytes, the file holds " + std::to_string(container.size() - 16)},
        {{"info", PathOf("missing.ovk")}, PathOf("missing.ovk"), "cannot open: "},
        {{"verify", PathOf("missing.exe"), PathOf("game.exe")}, PathOf("missing.exe"), "cannot open: "},
        {{"setup", PathOf("game.exe"), PathOf("SETUP.exe"), "--stub", PathOf("nostub.exe")},
         PathOf("nostub.exe"),
         "cannot open: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.named);
        // Each failure exits 1, and its message begins with packer:, names the path once, and then
        // gives the reason.
        EXPECT_EQ(Run(c.args), 1);
        const std::string err = err_.str();
        EXPECT_EQ(err.rfind("packer: " + c.named + ": " + c.cause, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // Named once, and no text of SETUP.exe's own (its Japanese texts).
        EXPECT_EQ(err.find(c.named, 8 + c.named.size()), std::string::npos) << err;
        EXPECT_TRUE(std::all_of(err.begin(), err.end(), [](char ch) { return (unsigned char)ch < 0x80; })) << err;
#ifndef _WIN32
        // On POSIX, a reason that begins with cannot ends with the system's own text for a missing
        // file.
        if (c.cause.rfind("cannot", 0) == 0)
            EXPECT_NE(err.find(": No such file or directory\n"), std::string::npos) << err;
#endif
    }
    // The unpack of the cut container ran earlier in the loop; it must leave no partial back.bin
    // behind.
    EXPECT_FALSE(fs::exists(dir_ / "back.bin")) << "a failed unpack leaves no output";
}

TEST_F(PackerCommandLine, AMissingDefaultStubSaysWhereItWasLookedFor) {
    // The test program's folder holds no setup-stub.exe.
    Write("game.exe", Program());
    // With no --stub, the packer looks beside itself; the failure exits 1 and makes no SETUP.exe.
    EXPECT_EQ(Run({"setup", PathOf("game.exe"), PathOf("SETUP.exe")}), 1);
    const std::string err = err_.str();
    EXPECT_NE(err.find("setup-stub.exe: cannot open the SETUP stub: "), std::string::npos) << err;
    EXPECT_NE(err.find("looked for beside the packer; --stub PATH names another"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "SETUP.exe"));
}

TEST_F(PackerCommandLine, RefusalsLeaveEveryFileAsItWas) {
    const Bytes text = Text(3000, 50);
    Write("in.bin", text);
    // An empty file, which pack and setup both refuse as input.
    Write("empty.bin", {});
    Write("keep.bin", RandomBytes(100, 51));
    Write("c.ovk", PackContainer(text.data(), text.size()));
    Bytes bad = PackContainer(text.data(), text.size());
    // A container cut by 20 bytes for unpack; its case checks only that the message names the
    // file.
    bad.resize(bad.size() - 20);
    Write("bad.ovk", bad);
    Write("game.exe", Program());
    Write("stub.exe", BuildStub({false, true, false, false, 2, StubForms(), {}, {}}));
    Write("readme.txt", Text(500, 52));
    // The same stub shape with its dll flag set, which setup and unpack then refuse as a DLL or
    // driver.
    StubShape dll{false, true, false, false, 2, {}, {}, {}};
    dll.dll = true;
    Write("game.dll", BuildStub(dll));
    // A real SETUP.exe, made before the snapshot, so the cases can refuse it both as input and as
    // an output to keep.
    ASSERT_EQ(Run({"setup", PathOf("game.exe"), PathOf("SETUP.exe"), "--stub", PathOf("stub.exe")}), 0) << err_.str();
    // The cases treat this as a Windows program that is neither a SETUP.exe nor a container.
    Write("OVAK.EXE", BuildStub({true, true, false, false, 2, {}, {}, {}}));
    fs::create_directories(dir_ / "sub");
    // Creating the hard link may fail; the check that uses it is then skipped rather than failing
    // the test.
    const bool linked = [&] {
        std::error_code ec;
        fs::create_hard_link(dir_ / "c.ovk", dir_ / "sub" / "link.ovk", ec);
        return !ec;
    }();

    const struct {
        std::vector<std::string> args;
        std::string named;
        std::string cause;
    } cases[] = {
        {{"unpack", PathOf("c.ovk"), PathOf("c.ovk")}, PathOf("c.ovk"), "is the same file as"},
        {{"unpack", PathOf("c.ovk"), PathOf("sub/../c.ovk")}, PathOf("sub/../c.ovk"), "is the same file as"},
        {{"unpack", PathOf("bad.ovk"), PathOf("keep.bin")}, PathOf("bad.ovk"), ""},
        {{"pack", PathOf("in.bin"), PathOf("in.bin")}, PathOf("in.bin"), "is the same file as"},
        {{"pack", PathOf("in.bin"), PathOf("out.ovk"), "--checksum", PathOf("out.ovk")},
         PathOf("out.ovk"),
         "is the same file as " + PathOf("out.ovk")},
        {{"pack", PathOf("in.bin"), PathOf("keep.bin"), "--checksum", PathOf("in.bin")},
         PathOf("in.bin"),
         "is the same file as"},
        {{"pack", PathOf("empty.bin"), PathOf("keep.bin")}, PathOf("empty.bin"), "is empty"},
        {{"pack", PathOf("sub"), PathOf("keep.bin")}, PathOf("sub"), "is a directory"},
        {{"pack", PathOf("in.bin"), PathOf("sub")}, PathOf("sub"), "exists and is not a regular file"},
        {{"setup", PathOf("game.exe"), PathOf("stub.exe"), "--stub", PathOf("stub.exe")},
         PathOf("stub.exe"),
         "is the same file as"},
        {{"setup", PathOf("game.exe"), PathOf("game.exe"), "--stub", PathOf("stub.exe")},
         PathOf("game.exe"),
         "is the same file as"},
        {{"setup", PathOf("empty.bin"), PathOf("keep.bin"), "--stub", PathOf("stub.exe")},
         PathOf("empty.bin"),
         "is empty"},
        {{"setup", PathOf("readme.txt"), PathOf("keep.bin"), "--stub", PathOf("stub.exe")},
         PathOf("readme.txt"),
         "is not a Windows program (no MZ/PE headers)"},
        {{"setup", PathOf("game.dll"), PathOf("keep.bin"), "--stub", PathOf("stub.exe")},
         PathOf("game.dll"),
         "is a DLL or driver"},
        {{"setup", PathOf("game.exe"), PathOf("keep.bin"), "--stub", PathOf("game.exe")},
         PathOf("game.exe"),
         "is not a SETUP stub"},
        {{"setup", PathOf("game.exe"), PathOf("keep.bin"), "--stub", PathOf("readme.txt")},
         PathOf("readme.txt"),
         "is not a Windows executable"},
        // Arguments in the wrong order, or the wrong file given: what would be destroyed is left alone.
        {{"setup", PathOf("SETUP.exe"), PathOf("OVAK.EXE"), "--stub", PathOf("stub.exe")},
         PathOf("SETUP.exe"),
         "is a SETUP.exe, not a game build"},
        {{"setup", PathOf("c.ovk"), PathOf("keep.bin"), "--stub", PathOf("stub.exe")},
         PathOf("c.ovk"),
         "is a container, not a game build: give the game's program (e.g. OVAK.EXE) to pack\n"},
        {{"setup", PathOf("game.exe"), PathOf("c.ovk"), "--stub", PathOf("stub.exe")},
         PathOf("c.ovk"),
         "exists and is a container; it is left alone: add --force to replace it, or remove it first\n"},
        {{"setup", PathOf("game.exe"), PathOf("OVAK.EXE"), "--stub", PathOf("stub.exe")},
         PathOf("OVAK.EXE"),
         "exists and is a Windows program but not a SETUP.exe (the game build given in the wrong place?); it is "
         "left alone: add --force to replace it, or remove it first"},
        {{"setup", PathOf("game.exe"), PathOf("game.dll"), "--stub", PathOf("stub.exe")},
         PathOf("game.dll"),
         "exists and is a Windows program but not a SETUP.exe"},
        {{"pack", PathOf("c.ovk"), PathOf("OVAK.EXE")},
         PathOf("OVAK.EXE"),
         "exists and is a Windows program but not a SETUP.exe"},
        {{"pack", PathOf("in.bin"), PathOf("SETUP.exe")},
         PathOf("SETUP.exe"),
         "exists and is a SETUP.exe; it is left alone: add --force to replace it, or remove it first"},
        {{"pack", PathOf("in.bin"), PathOf("out.ovk"), "--checksum", PathOf("c.ovk")},
         PathOf("c.ovk"),
         "exists and is a container; it is left alone"},
        {{"pack", PathOf("in.bin"), PathOf("out.ovk"), "--checksum", PathOf("OVAK.EXE")},
         PathOf("OVAK.EXE"),
         "exists and is a Windows program"},
        {{"unpack", PathOf("c.ovk"), PathOf("SETUP.exe")}, PathOf("SETUP.exe"), "exists and is a SETUP.exe"},
        {{"unpack", PathOf("SETUP.exe"), PathOf("c.ovk")}, PathOf("c.ovk"), "exists and is a container"},
        {{"unpack", PathOf("readme.txt"), PathOf("keep.bin")},
         PathOf("readme.txt"),
         "is neither a container nor a SETUP.exe"},
        {{"unpack", PathOf("OVAK.EXE"), PathOf("keep.bin")},
         PathOf("OVAK.EXE"),
         "is a Windows program, not a SETUP.exe or a container\n"},
        {{"unpack", PathOf("game.dll"), PathOf("keep.bin")},
         PathOf("game.dll"),
         "is a DLL or driver, not a SETUP.exe or a container\n"},
        {{"unpack", PathOf("stub.exe"), PathOf("keep.bin")},
         PathOf("stub.exe"),
         "is a SETUP stub: it carries no game build (packer setup makes a SETUP.exe from it)\n"},
        {{"verify", PathOf("OVAK.EXE"), PathOf("game.exe")},
         PathOf("OVAK.EXE"),
         "is a Windows program, not a SETUP.exe or a container\n"},
        {{"verify", PathOf("stub.exe"), PathOf("game.exe")},
         PathOf("stub.exe"),
         "is a SETUP stub: it carries no game build (packer setup makes a SETUP.exe from it)\n"},
    };
    // One snapshot serves all the cases: none of them may change, create or remove any file, so
    // each is compared with the same state.
    const auto before = Snapshot();
    for (const auto& c : cases) {
        // The trace names the command and its first two arguments to tell the cases apart.
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        EXPECT_EQ(Run(c.args), 1);
        const std::string err = err_.str();
        EXPECT_EQ(err.rfind("packer: " + c.named + ": " + c.cause, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(Snapshot() == before) << "a file was changed, made or left behind";
    }
    // sub/link.ovk is the same file as c.ovk under another name, so unpack must refuse it as its
    // own output.
    if (linked) {
        EXPECT_EQ(Run({"unpack", PathOf("c.ovk"), PathOf("sub/link.ovk")}), 1);
        EXPECT_NE(err_.str().find("is the same file as"), std::string::npos) << err_.str();
        EXPECT_TRUE(Snapshot() == before);
    }
}

TEST_F(PackerCommandLine, OutputsReplaceTheirTargetsWhole) {
    const Bytes text = Text(20000, 60);
    Write("in.bin", text);
    // The old content is 50,000 random bytes, so a write that did not truncate would leave its
    // tail behind and fail the comparison.
    Write("out.ovk", RandomBytes(50000, 61));  // longer than the new output
    ASSERT_EQ(Run({"pack", PathOf("in.bin"), PathOf("out.ovk")}), 0) << err_.str();
    EXPECT_EQ(ReadFile(dir_ / "out.ovk"), PackContainer(text.data(), text.size()));
    // Unpacking onto in.bin replaces the input file with the same text.
    ASSERT_EQ(Run({"unpack", PathOf("out.ovk"), PathOf("in.bin")}), 0) << err_.str();
    EXPECT_TRUE(ReadFile(dir_ / "in.bin") == text);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
    // Counting regular files: exactly in.bin and out.ovk must remain.
    EXPECT_EQ(files, 2u) << "no temporary file is left";
}

TEST_F(PackerCommandLine, SetupMakesAProgramCarryingThePayload) {
    const Bytes game = Program();
    Write("game.exe", game);
    // Both stub formats, PE32 and PE32+ are tried; the second run replaces the SETUP.exe that the
    // first one made.
    for (bool pe32Plus : {false, true}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        Write("stub.exe", BuildStub({pe32Plus, true, false, false, 2, StubForms(), {}, {}}));
        ASSERT_EQ(Run({"setup", PathOf("game.exe"), PathOf("SETUP.exe"), "--stub", PathOf("stub.exe")}), 0)
            << err_.str();
        const Bytes image = ReadFile(dir_ / "SETUP.exe");
        const ResourceTree tree = ReadResources(image, ReadPeLayout(image));
        // The payload is the RT_RCDATA resource named EXE, holding the packed build, and its
        // integrity record is EXESUM beside it.
        const ResourceLeaf* exe = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXE"));
        const ResourceLeaf* sum = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXESUM"));
        // ASSERT, because the checks below dereference both pointers.
        ASSERT_TRUE(exe && sum);
        EXPECT_TRUE(Decode(exe->data) == game);
        const auto record = MakeChecksumRecord(game.data(), game.size());
        EXPECT_EQ(sum->data, Bytes(record.begin(), record.end()));
        // One line of summary: the output, its size, the build's path, size, CRC-32 and SHA-256, and what
        // it is packed into.
        char crc[16];
        // The CRC-32 as eight lowercase hex digits, read back from the record rather than computed
        // here.
        std::snprintf(crc, sizeof crc, "%08x", payload::ChecksumRecord::Read(record.data()).crc32);
        // The packed size reported is the size of the EXE resource's data.
        EXPECT_EQ(out_.str(), PathOf("SETUP.exe") + ": " + packer::Grouped(image.size()) + " bytes, carrying " +
                                  PathOf("game.exe") + " (" + packer::Grouped(game.size()) + " bytes, crc32 " + crc +
                                  ", sha256 " + packer::HexDigest(publish::Sha256Of(game.data(), game.size())) +
                                  ") packed into " + packer::Grouped(exe->data.size()) + " bytes\n");
    }
}

// What the refusals keep is replaced with --force; a SETUP.exe is replaced
// by setup and a container by pack without it. A read-only output is kept
// by every command, and replaced with --force by a file that is read-only
// too, on Windows as on POSIX.
TEST_F(PackerCommandLine, ForceReplacesWhatLooksLikeAMistake) {
    const Bytes game = Program(), text = Text(3000, 55);
    Write("game.exe", game);
    Write("in.bin", text);
    Write("stub.exe", Stub());
    const Bytes container = PackContainer(text.data(), text.size());
    // A different program, from which a real SETUP.exe, old.exe, is made for the cases where setup
    // replaces one without --force.
    Write("other.exe", BuildStub({true, true, false, false, 3, {}, {}, {}}));
    ASSERT_EQ(Run({"setup", PathOf("other.exe"), PathOf("old.exe"), "--stub", PathOf("stub.exe")}), 0) << err_.str();
    const Bytes oldSetup = Read("old.exe");
    // The game packed: a container that is neither the text's container nor a program.
    const Bytes oldContainer = PackContainer(game.data(), game.size());
    // refusal is null for the outputs a command replaces without --force: a SETUP.exe for setup, a
    // container for pack, and a program written by unpack.
    const struct {
        std::vector<std::string> args;
        const char* output;
        Bytes before;
        bool readOnly;
        const char* refusal;  // nullptr: replaced without --force
    } cases[] = {
        {{"setup", PathOf("game.exe"), PathOf("out.exe"), "--stub", PathOf("stub.exe")},
         "out.exe",
         Program(),
         false,
         "exists and is a Windows program but not a SETUP.exe"},
        {{"setup", PathOf("game.exe"), PathOf("out.exe"), "--stub", PathOf("stub.exe")},
         "out.exe",
         oldContainer,
         false,
         "exists and is a container"},
        {{"setup", PathOf("game.exe"), PathOf("out.exe"), "--stub", PathOf("stub.exe")},
         "out.exe",
         oldSetup,
         false,
         nullptr},
        // Whatever else it is: setup replaces only a SETUP.exe.
        {{"setup", PathOf("game.exe"), PathOf("notes.txt"), "--stub", PathOf("stub.exe")},
         "notes.txt",
         Text(200, 56),
         false,
         "exists and is not a SETUP.exe"},
        {{"setup", PathOf("game.exe"), PathOf("out.exe"), "--stub", PathOf("stub.exe")},
         "out.exe",
         oldSetup,
         true,
         "exists and is read-only"},
        {{"pack", PathOf("in.bin"), PathOf("out.exe")},
         "out.exe",
         Program(),
         false,
         "exists and is a Windows program but not a SETUP.exe"},
        {{"pack", PathOf("in.bin"), PathOf("out.ovk")}, "out.ovk", oldContainer, false, nullptr},
        {{"pack", PathOf("in.bin"), PathOf("out.ovk")}, "out.ovk", oldContainer, true, "exists and is read-only"},
        {{"pack", PathOf("in.bin"), PathOf("x.ovk"), "--checksum", PathOf("out.ovk")},
         "out.ovk",
         container,
         false,
         "exists and is a container"},
        {{"unpack", PathOf("c.ovk"), PathOf("out.ovk")}, "out.ovk", container, false, "exists and is a container"},
        {{"unpack", PathOf("c.ovk"), PathOf("game2.exe")}, "game2.exe", Program(), false, nullptr},
        {{"unpack", PathOf("c.ovk"), PathOf("game2.exe")}, "game2.exe", Program(), true, "exists and is read-only"},
    };
    // Written only now, as the input of the unpack cases.
    Write("c.ovk", container);
    // Only the owner's write bit is toggled; on Windows, std::filesystem turns that bit into the
    // read-only attribute.
    const auto writable = fs::perms::owner_write;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.output + (c.readOnly ? " (read-only)" : ""));
        // The previous case may have left this output read-only, so it is made writable before
        // being rewritten with this case's contents.
        if (fs::exists(dir_ / c.output)) fs::permissions(dir_ / c.output, writable, fs::perm_options::add);
        Write(c.output, c.before);
        // Write access is removed only after the contents are in place; a read-only output is then
        // refused even where it would otherwise be replaced.
        if (c.readOnly) fs::permissions(dir_ / c.output, writable, fs::perm_options::remove);
        const Bytes existing = c.before;
        if (c.refusal) {
            EXPECT_EQ(Run(c.args), 1);
            // The refusal names the output with its reason, and its line ends by saying how to get
            // past it.
            EXPECT_EQ(err_.str().rfind("packer: " + PathOf(c.output) + ": " + c.refusal, 0), 0u) << err_.str();
            EXPECT_NE(err_.str().find("add --force to replace it, or remove it first\n"), std::string::npos)
                << err_.str();
            // The refusal leaves the contents byte for byte, and the same command with --force
            // added must then succeed.
            EXPECT_EQ(Read(c.output), existing);
            std::vector<std::string> forced = c.args;
            forced.push_back("--force");
            EXPECT_EQ(Run(forced), 0) << err_.str();
        } else {
            EXPECT_EQ(Run(c.args), 0) << err_.str();
        }
        // Either way the output now holds new contents, and it is read-only exactly when it was
        // before: a read-only file is replaced by a read-only one.
        EXPECT_NE(Read(c.output), existing);
        EXPECT_EQ((fs::status(dir_ / c.output).permissions() & writable) == fs::perms::none, c.readOnly);
    }
    for (const char* output : {"out.exe", "out.ovk", "game2.exe"})
        fs::permissions(dir_ / output, writable, fs::perm_options::add);  // Windows removes no read-only file
}

// A container whose token stream ends exactly at the end of a page of the
// file, its last group eight literal runs of 40 bytes: decoding that group
// reads past the stream into the decoder's spare bytes, which lie beyond
// the file's last page. The header claims more output than the stream
// holds, so the decode then fails, as for a damaged container.
TEST_F(PackerCommandLine, AContainerEndingAtAPageBoundaryIsReadSafely) {
    TokenWriter tokens;
    const std::vector<std::uint8_t> literals(8, 'x'), run(40, 'y');
    // 234 groups of eight literals (9 bytes each), then 6 groups of eight
    // runs (329 bytes each): 4080 bytes, 4096 with the header.
    for (int group = 0; group < 234; ++group) tokens.Literals(literals);
    for (int token = 0; token < 6 * 8; ++token) tokens.Run(run);
    // Container(1 << 20) writes a header claiming 1,048,576 bytes of output, far more than the
    // tokens decode to, so the decode fails after reading to the end of the stream.
    const Bytes container = tokens.Container(1 << 20);
    // Catches any change in token sizes that would stop the file from ending on a page's last
    // byte.
    ASSERT_EQ(container.size(), 4096u);
    Write("page.ovk", container);
    // Exit 1 with the file named and no output written: the same outcome as any other damaged
    // container.
    EXPECT_EQ(Run({"unpack", PathOf("page.ovk"), PathOf("out.bin")}), 1);
    EXPECT_NE(err_.str().find(PathOf("page.ovk")), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
}

#ifndef _WIN32
// A mapped file reads back whole, followed by its spare bytes as zeros,
// where it ends inside a page and where it ends on a page's last byte.
// What cannot be mapped is left to be read.
TEST(MappedInput, HoldsTheFileAndZerosAfterIt) {
    // A folder of its own under the system's temporary folder, cleared first so that nothing left
    // by an earlier run gets in the way.
    const fs::path dir = fs::temp_directory_path() / "packer_test_mapped";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The decoder's spare bytes after the input, which a mapping must supply as zeros.
    constexpr std::size_t kSpare = payload::kSpareInputBytes;
    // Sizes 1 and 4,097 end inside a page, 4,095 ends one byte short of a page's end, and 4,096
    // and 12,288 end exactly on a page's last byte.
    for (std::size_t size :
         {std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097), std::size_t(3 * 4096)}) {
        SCOPED_TRACE(size);
        const Bytes bytes = RandomBytes(size, int(size));
        const fs::path path = dir / "input";
        // Written through a temporary stream, which is closed at the end of the statement, before
        // the file is mapped.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
        // Mapped with room for the spare bytes after the file.
        const MappedInput mapped(path.string(), kSpare);
        ASSERT_TRUE(mapped.Mapped());
        ASSERT_EQ(mapped.Size(), size);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), mapped.Data()));
        // Every one of the kSpare bytes after the file's end must read as zero.
        EXPECT_EQ(std::count(mapped.Data() + size, mapped.Data() + size + kSpare, 0), std::ptrdiff_t(kSpare));
    }
    std::ofstream(dir / "empty");
    // A POSIX named pipe; nothing writes to it here.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // The empty file, the pipe, a missing path and the folder itself must each report Mapped() as
    // false.
    for (const char* name : {"empty", "pipe", "missing", "."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MappedInput((dir / name).string(), kSpare).Mapped());
    }
    fs::remove_all(dir);
}

// Inputs that are pipes are read to their end: a named pipe given to pack
// or to unpack, written in pieces as a pipe delivers them.
TEST_F(PackerCommandLine, PipesAreReadToTheirEnd) {
    // 100,000 bytes, many times the writer's 4,096-byte pieces.
    const Bytes text = Concat({Text(80000, 70), RandomBytes(20000, 71)});
    const Bytes container = PackContainer(text.data(), text.size());
    // sent refers to text or to container, both of which stay alive for the whole loop.
    struct Case {
        const char* verb;
        const Bytes& sent;
    } cases[] = {{"pack", text}, {"unpack", container}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        // A fresh FIFO for each command, in the fixture's folder and named after that command.
        const std::string fifo = PathOf(std::string(c.verb) + ".pipe");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
        // thread while Run opens the pipe as its input.
        std::thread writer([&] {
            std::ofstream f(fifo, std::ios::binary);
            // Sent in 4,096-byte pieces, the last one shorter, so the input arrives over several
            // reads.
            for (std::size_t at = 0; at < c.sent.size(); at += 4096)
                f.write(reinterpret_cast<const char*>(c.sent.data() + at),
                        std::streamsize(std::min<std::size_t>(4096, c.sent.size() - at)));
        });
        const std::string out = std::string(c.verb) + ".out";
        // The writer's stream closes when its lambda ends, which gives Run the end of the pipe.
        const int status = Run({c.verb, fifo, PathOf(out)});
        // Joined before the status is asserted, so a failed assertion never leaves a joinable
        // thread, whose destruction would terminate the program.
        writer.join();
        ASSERT_EQ(status, 0) << err_.str();
        const Bytes written = Read(out);
        // pack's output is decoded back and unpack's is compared as it stands; both must equal the
        // text.
        EXPECT_TRUE((std::string(c.verb) == "pack" ? Decode(written) : written) == text);
    }
}
#endif

}  // namespace

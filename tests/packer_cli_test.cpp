// The packer's command line: its commands, usage, failures and refusals,
// outputs that replace their targets whole, SETUP.exe from a stub, mapped
// and piped inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "container_builder.h"
#include "exceptions.h"
#include "file_system.h"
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

class PackerCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("packer_test_" + std::to_string(std::random_device{}()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).u8string(); }

    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream f(dir_ / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    int Run(const std::vector<std::string>& args) {
        out_.str("");
        err_.str("");
        return RunPacker(args, out_, err_, false);
    }

    fs::path dir_;
    std::ostringstream out_, err_;
};

TEST_F(PackerCommandLine, PackUnpackAndInfo) {
    const Bytes input = Concat({Text(40000, 30), RandomBytes(5000, 31)});
    Write("in.bin", input);
    ASSERT_EQ(Run({"pack", PathOf("in.bin"), PathOf("out.ov"), "--checksum", PathOf("out.sum")}), 0) << err_.str();
    const Bytes container = ReadFile(dir_ / "out.ov");
    EXPECT_EQ(container, PackContainer(input.data(), input.size()));
    const auto record = MakeChecksumRecord(input.data(), input.size());
    EXPECT_EQ(ReadFile(dir_ / "out.sum"), Bytes(record.begin(), record.end()));

    ASSERT_EQ(Run({"unpack", PathOf("out.ov"), PathOf("back.bin")}), 0) << err_.str();
    EXPECT_TRUE(ReadFile(dir_ / "back.bin") == input);

    ASSERT_EQ(Run({"info", PathOf("out.ov")}), 0) << err_.str();
    const std::string info = out_.str();
    EXPECT_NE(info.find("OV"), std::string::npos) << info;
    EXPECT_NE(info.find(std::to_string(container.size() - 16) + " bytes"), std::string::npos) << info;
    EXPECT_NE(info.find(std::to_string(input.size()) + " bytes"), std::string::npos) << info;
    EXPECT_NE(info.find('%'), std::string::npos) << info;
}

TEST_F(PackerCommandLine, WrongUsageShowsUsageAndExitsTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"pack"},
        {"pack", "a"},
        {"pack", "a", "b", "--checksum"},
        {"pack", "a", "b", "--sum", "c"},
        {"unpack", "a"},
        {"info"},
        {"info", "a", "b"},
        {"squeeze", "a", "b"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Run(args), 2) << args.size();
        EXPECT_NE(err_.str().find("usage: packer pack IN OUT"), std::string::npos);
    }
}

TEST_F(PackerCommandLine, FailuresNameTheFileAndExitOne) {
    Write("in.bin", Text(1000, 40));
    Bytes container = PackContainer(Text(1000, 40).data(), 1000);
    container.resize(container.size() - 10);  // cut short
    Write("cut.ov", container);
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"pack", PathOf("missing.bin"), PathOf("out.ov")}, PathOf("missing.bin")},
        {{"pack", PathOf("in.bin"), PathOf("no/such/dir/out.ov")}, PathOf("no/such/dir/out.ov")},
        {{"pack", PathOf("in.bin"), PathOf("out.ov"), "--checksum", PathOf("no/dir/s")}, PathOf("no/dir/s")},
        {{"unpack", PathOf("cut.ov"), PathOf("back.bin")}, PathOf("cut.ov")},
        {{"info", PathOf("missing.ov")}, PathOf("missing.ov")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.named);
        EXPECT_EQ(Run(c.args), 1);
        const std::string err = err_.str();
        EXPECT_EQ(err.rfind("packer: " + c.named + ": ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "back.bin")) << "a failed unpack leaves no output";
}

// Every file of the test's folder with its bytes: what a refused command must leave as it was.
std::map<std::string, Bytes> Snapshot(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(dir).u8string()] = ReadFile(entry.path());
        else
            files[entry.path().lexically_relative(dir).u8string()] = {};
    return files;
}

Bytes Program() { return BuildStub({false, true, false, false, 3, {}, {}, {}}); }

TEST_F(PackerCommandLine, RefusalsLeaveEveryFileAsItWas) {
    const Bytes text = Text(3000, 50);
    Write("in.bin", text);
    Write("empty.bin", {});
    Write("keep.bin", RandomBytes(100, 51));
    Write("c.ovk", PackContainer(text.data(), text.size()));
    Bytes bad = PackContainer(text.data(), text.size());
    bad.resize(bad.size() - 20);
    Write("bad.ovk", bad);
    Write("game.exe", Program());
    Write("stub.exe", BuildStub({false, true, false, false, 2, StubForms(), {}, {}}));
    Write("readme.txt", Text(500, 52));
    StubShape dll{false, true, false, false, 2, {}, {}, {}};
    dll.dll = true;
    Write("game.dll", BuildStub(dll));
    fs::create_directories(dir_ / "sub");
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
    };
    const auto before = Snapshot(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        EXPECT_EQ(Run(c.args), 1);
        const std::string err = err_.str();
        EXPECT_EQ(err.rfind("packer: " + c.named + ": " + c.cause, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(Snapshot(dir_) == before) << "a file was changed, made or left behind";
    }
    if (linked) {
        EXPECT_EQ(Run({"unpack", PathOf("c.ovk"), PathOf("sub/link.ovk")}), 1);
        EXPECT_NE(err_.str().find("is the same file as"), std::string::npos) << err_.str();
        EXPECT_TRUE(Snapshot(dir_) == before);
    }
}

TEST_F(PackerCommandLine, OutputsReplaceTheirTargetsWhole) {
    const Bytes text = Text(20000, 60);
    Write("in.bin", text);
    Write("out.ovk", RandomBytes(50000, 61));  // longer than the new output
    ASSERT_EQ(Run({"pack", PathOf("in.bin"), PathOf("out.ovk")}), 0) << err_.str();
    EXPECT_EQ(ReadFile(dir_ / "out.ovk"), PackContainer(text.data(), text.size()));
    ASSERT_EQ(Run({"unpack", PathOf("out.ovk"), PathOf("in.bin")}), 0) << err_.str();
    EXPECT_TRUE(ReadFile(dir_ / "in.bin") == text);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u) << "no temporary file is left";
}

TEST_F(PackerCommandLine, SetupMakesAProgramCarryingThePayload) {
    const Bytes game = Program();
    Write("game.exe", game);
    for (bool pe32Plus : {false, true}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        Write("stub.exe", BuildStub({pe32Plus, true, false, false, 2, StubForms(), {}, {}}));
        ASSERT_EQ(Run({"setup", PathOf("game.exe"), PathOf("SETUP.exe"), "--stub", PathOf("stub.exe")}), 0)
            << err_.str();
        const Bytes image = ReadFile(dir_ / "SETUP.exe");
        const ResourceTree tree = ReadResources(image, ReadPeLayout(image));
        const ResourceLeaf* exe = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXE"));
        const ResourceLeaf* sum = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXESUM"));
        ASSERT_TRUE(exe && sum);
        EXPECT_TRUE(Decode(exe->data) == game);
        const auto record = MakeChecksumRecord(game.data(), game.size());
        EXPECT_EQ(sum->data, Bytes(record.begin(), record.end()));
    }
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
    const Bytes container = tokens.Container(1 << 20);
    ASSERT_EQ(container.size(), 4096u);
    Write("page.ovk", container);
    EXPECT_EQ(Run({"unpack", PathOf("page.ovk"), PathOf("out.bin")}), 1);
    EXPECT_NE(err_.str().find(PathOf("page.ovk")), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
}

#ifndef _WIN32
// A mapped file reads back whole, followed by its spare bytes as zeros,
// where it ends inside a page and where it ends on a page's last byte.
// What cannot be mapped is left to be read.
TEST(MappedInput, HoldsTheFileAndZerosAfterIt) {
    const fs::path dir = fs::temp_directory_path() / "packer_test_mapped";
    fs::remove_all(dir);
    fs::create_directories(dir);
    constexpr std::size_t kSpare = payload::kSpareInputBytes;
    for (std::size_t size :
         {std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097), std::size_t(3 * 4096)}) {
        SCOPED_TRACE(size);
        const Bytes bytes = RandomBytes(size, int(size));
        const fs::path path = dir / "input";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
        const MappedInput mapped(path.string(), kSpare);
        ASSERT_TRUE(mapped.Mapped());
        ASSERT_EQ(mapped.Size(), size);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), mapped.Data()));
        EXPECT_EQ(std::count(mapped.Data() + size, mapped.Data() + size + kSpare, 0), std::ptrdiff_t(kSpare));
    }
    std::ofstream(dir / "empty");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const char* name : {"empty", "pipe", "missing", "."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MappedInput((dir / name).string(), kSpare).Mapped());
    }
    fs::remove_all(dir);
}

// Inputs that are pipes are read to their end: a named pipe given to pack
// or to unpack, written in pieces as a pipe delivers them.
TEST_F(PackerCommandLine, PipesAreReadToTheirEnd) {
    const Bytes text = Concat({Text(80000, 70), RandomBytes(20000, 71)});
    const Bytes container = PackContainer(text.data(), text.size());
    struct Case {
        const char* verb;
        const Bytes& sent;
    } cases[] = {{"pack", text}, {"unpack", container}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        const std::string fifo = PathOf(std::string(c.verb) + ".pipe");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] {
            std::ofstream f(fifo, std::ios::binary);
            for (std::size_t at = 0; at < c.sent.size(); at += 4096)
                f.write(reinterpret_cast<const char*>(c.sent.data() + at),
                        std::streamsize(std::min<std::size_t>(4096, c.sent.size() - at)));
        });
        const int status = Run({c.verb, fifo, PathOf("out")});
        writer.join();
        ASSERT_EQ(status, 0) << err_.str();
        const Bytes written = ReadFile(dir_ / "out");
        EXPECT_TRUE((std::string(c.verb) == "pack" ? Decode(written) : written) == text);
    }
}
#endif

}  // namespace

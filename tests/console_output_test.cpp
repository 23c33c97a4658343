// Console output: UTF-8 cut only between characters; on Windows, a
// non-ASCII path in the packer's message arrives intact through a pipe.
#include <gtest/gtest.h>

#include <string>

#include "utf8_prefix.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "text.h"
#endif

namespace {

TEST(ConsoleOutput, CutsUtf8OnlyBetweenCharacters) {
    const std::string game = "ゲーム/OVAK.EXE";   // three bytes a character, then ASCII
    const std::string four = "\xF0\x9F\x8E\xAE";  // one character of four bytes
    const struct {
        std::string text;
        std::size_t complete;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {game, game.size()},
        {game.substr(0, 1), 0},
        {game.substr(0, 2), 0},
        {game.substr(0, 3), 3},
        {game.substr(0, 4), 3},
        {game.substr(0, 5), 3},
        {"a" + four, 5},
        {"a" + four.substr(0, 3), 1},
        {"\xC3", 0},
        {"a\xC3\xA9", 3},
        {"\x80\x80\x80\x80\x80", 5},  // no start in reach: passed on as it is
    };
    for (const auto& c : cases) EXPECT_EQ(CompleteUtf8Prefix(c.text), c.complete) << c.text.size();
}

#ifdef _WIN32
// The packer's error output as a pipe or file gets UTF-8: a missing
// "ゲーム/OVAK.EXE" is named as it is, from the wide command line.
TEST(ConsoleOutput, ANonAsciiPathReachesTheErrorOutputIntact) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "packer_console_test";
    fs::create_directories(dir);
    const fs::path errFile = dir / "err.txt";
    const std::string missing = (dir / fs::u8path("ゲーム/OVAK.EXE")).u8string();

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err = ::CreateFileW(errFile.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(err, INVALID_HANDLE_VALUE);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = err;
    start.hStdError = err;
    std::wstring command = L"\"" + Utf8ToWide(PACKER_EXE) + L"\" info \"" + Utf8ToWide(missing) + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &start, &process));
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(err);
    EXPECT_EQ(code, 1u);

    std::string text;
    {
        std::ifstream in(errFile, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(text.rfind("packer: " + missing + ": cannot open: ", 0), 0u) << text;
    EXPECT_EQ(text.find('\r'), text.size() - 2) << "one line";
    std::error_code ec;  // Wine's console host may still hold the file a moment
    fs::remove_all(dir, ec);
}
#endif

}  // namespace

// A console is written in UTF-16 (WriteConsoleW): the console's code page
// cannot show every path. Files and pipes get UTF-8 bytes.
#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>

#include "console_output.h"
#include "text.h"
#include "utf8_prefix.h"

namespace {

// Collects UTF-8 and writes what is complete of it at each flush.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) pending_ += char(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, std::size_t(n));
        return n;
    }
    int sync() override {
        const std::size_t complete = CompleteUtf8Prefix(pending_);
        const std::wstring wide = Utf8ToWide(pending_.substr(0, complete));
        pending_.erase(0, complete);
        for (std::size_t at = 0; at < wide.size();) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<std::size_t>(wide.size() - at, 8192));
            if (!::WriteConsoleW(console_, wide.data() + at, chunk, &written, nullptr) || written == 0) return -1;
            at += written;
        }
        return 0;
    }

private:
    HANDLE console_;
    std::string pending_;
};

std::ostream& Stream(DWORD which, std::ostream& fallback) {
    const HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return fallback;
    static ConsoleBuffer* buffers[2] = {};
    static std::ostream* streams[2] = {};
    const int i = which == STD_OUTPUT_HANDLE ? 0 : 1;
    if (!streams[i]) {
        // Kept for the whole run, flushed after every write.
        buffers[i] = new ConsoleBuffer(handle);
        streams[i] = new std::ostream(buffers[i]);
        streams[i]->setf(std::ios::unitbuf);
    }
    return *streams[i];
}

}  // namespace

std::ostream& StandardOutput() { return Stream(STD_OUTPUT_HANDLE, std::cout); }
std::ostream& StandardError() { return Stream(STD_ERROR_HANDLE, std::cerr); }

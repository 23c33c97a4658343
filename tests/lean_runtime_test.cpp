// The lean runtime helpers in a program linked as SETUP.exe is (the same
// helper objects, static runtime, section garbage collection, stripped): a
// failure inside the C++ library reaches the caller as the updater's own
// Exception with its message, and an allocation beyond reach as
// std::bad_alloc. No test framework, so that nothing else pulls the
// library's own throw helpers in. Prints one line per case; the exit code
// is the number of failed cases.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "exceptions.h"

namespace {

// Kept out of the optimiser's sight, so every call below is made.
volatile std::size_t opaqueThree = 3;

constexpr const char* kOutOfRange = "範囲外の位置が指定されました";
constexpr const char* kTooLong = "文字列またはバッファが長すぎます";

struct Case {
    const char* name;
    void (*run)();
    const char* expectedMessage;  // nullptr: std::bad_alloc is expected
};

const Case kCases[] = {
    {"string at() past the end", [] { std::string("abc").at(opaqueThree); }, kOutOfRange},
    {"string substr() past the end", [] { std::string("abc").substr(opaqueThree + 1); }, kOutOfRange},
    {"vector at() past the end", [] { std::vector<int>(opaqueThree).at(opaqueThree); }, kOutOfRange},
    {"string resize() beyond max_size()",
     [] {
         std::string text;
         text.resize(text.max_size() + opaqueThree);
     },
     kTooLong},
    {"vector reserve() beyond max_size()",
     [] {
         std::vector<char> bytes;
         bytes.reserve(bytes.max_size() + opaqueThree);
     },
     kTooLong},
    {"allocator beyond the address space",
     [] { std::allocator<int>().deallocate(std::allocator<int>().allocate(std::size_t(-1) / opaqueThree), 1); },
     nullptr},
};

// Runs one case; returns an empty string when it behaved, else what went wrong.
std::string Check(const Case& c) {
    try {
        c.run();
        return "nothing was thrown";
    } catch (const Exception& e) {
        if (!c.expectedMessage) return "Exception \"" + e.Message() + "\" instead of std::bad_alloc";
        if (e.Message() != c.expectedMessage) return "message \"" + e.Message() + "\"";
        return "";
    } catch (const std::bad_alloc&) {
        return c.expectedMessage ? "std::bad_alloc instead of the updater's Exception" : "";
    } catch (const std::exception& e) {
        return std::string("the library's own ") + e.what();
    } catch (...) {
        return "an unknown exception";
    }
}

}  // namespace

int wmain() {
    int failed = 0;
    for (const Case& c : kCases) {
        std::string problem = Check(c);
        if (problem.empty()) {
            std::printf("ok    %s\n", c.name);
        } else {
            std::printf("FAIL  %s: %s\n", c.name, problem.c_str());
            ++failed;
        }
    }
    std::printf("%d of %d failed\n", failed, static_cast<int>(sizeof kCases / sizeof kCases[0]));
    return failed;
}

// The texts of the error box: the closing period by code point and the
// message of every kind of exception in Japanese.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "app_text.h"
#include "exceptions.h"

namespace {

TEST(AppText, PeriodIsAddedAfterCharactersAboveIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"エラー", "エラー."},  // any non-ASCII character is above "."
        {"abc", "abc."},
        {"abc.", "abc."},          // "." itself: not above
        {"abc!", "abc!"},          // 0x21 below 0x2E
        {"(3 行目)", "(3 行目)"},  // ")" 0x29 below
        {"path/", "path/."},       // "/" 0x2F just above
        {"file-", "file-"},        // "-" 0x2D just below
        {"Ã©", "Ã©."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(WithClosingPeriod(in), out) << in;
}

void* volatile allocationSink = nullptr;  // keeps an allocation from being optimised away

TEST(AppText, EveryKindOfExceptionGetsAJapaneseMessage) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* message;
    };
    const Case cases[] = {
        {"the updater's own", [] { throw EWriteError(kit_text::kWriteError); }, "ストリームへの書き込みエラー"},
        {"out of memory", [] { throw std::bad_alloc(); }, "メモリが不足しています"},
        {"a failed allocation", [] { allocationSink = ::operator new(std::size_t(-1) / 2); }, "メモリが不足しています"},
        {"a runtime's English error", [] { throw std::runtime_error("vector::_M_range_check"); },
         "内部エラーが発生しました"},
        {"no exception class at all", [] { throw 42; }, "不明な例外が発生しました"},
    };
    for (const auto& c : cases) {
        std::string text;
        try {
            c.raise();
        } catch (...) {
            text = CurrentExceptionMessage();
        }
        EXPECT_EQ(text, c.message) << c.name;
    }
}

}  // namespace

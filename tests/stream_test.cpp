// Whole-count transfers of the stream layer.
#include <gtest/gtest.h>

#include <type_traits>

#include <filesystem>

#include "exceptions.h"
#include "file_stream.h"
#include "recording_stream.h"
#include "stream.h"

// Five bytes are given and the first read takes three, so the second asks for three with only two
// left and must raise EReadError with the fixed read-error message.
TEST(Stream, ReadBufferDeliversTheWholeCountOrRaisesTheReadError) {
    TMemoryStream s({1, 2, 3, 4, 5});
    std::uint8_t buf[8] = {};
    s.ReadBuffer(buf, 3);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[2], 3);
    try {
        s.ReadBuffer(buf, 3);  // only two bytes remain
        FAIL() << "short read did not raise";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "ストリームからの読み込みエラー");
    }
}

// Callers catch stream failures as EStreamError.
static_assert(std::is_base_of_v<EStreamError, EWriteError> && std::is_base_of_v<EStreamError, EReadError>);

// The recording destination here takes at most 4 bytes. The second write of 3 gets 1 byte in and
// raises EWriteError, and the accepted bytes stay recorded, hence a size of 4.
TEST(Stream, WriteBufferRaisesTheWriteErrorWhenTheDestinationTakesLess) {
    RecordingStream s(4);
    std::uint8_t buf[8] = {};
    s.WriteBuffer(buf, 3);
    try {
        s.WriteBuffer(buf, 3);
        FAIL() << "short write did not raise";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "ストリームへの書き込みエラー");
    }
    EXPECT_EQ(s.bytes.size(), 4u);
}

TEST(Stream, ACountOfZeroNeverFails) {
    TMemoryStream empty;
    RecordingStream full(0);
    // A count of 0 must not throw, even with null buffers, an empty source or a destination that
    // takes nothing.
    EXPECT_NO_THROW(empty.ReadBuffer(nullptr, 0));
    EXPECT_NO_THROW(full.WriteBuffer(nullptr, 0));
}

// A template's slots take its arguments in order; a "%s" inside an argument
// stays as it is.
TEST(Stream, MessageTemplatesTakeTheirArguments) {
    EXPECT_EQ(FormatText(kit_text::kResNotFound, "EXE"), "EXE リソースが見つかりません");
    EXPECT_EQ(FormatText(kit_text::kFCreateError, "C:\\x\\OVAK.EXE"), "ファイル C:\\x\\OVAK.EXE を作成できません");
    constexpr Template<2> kTwo{"%s then %s"};
    EXPECT_EQ(FormatText(kTwo, "a %s", "b"), "a %s then b");
}

TEST(FileStream, OpenFailuresNameThePathAndTheKindOfOpen) {
    namespace fs = std::filesystem;
    const std::string missingDir = (fs::temp_directory_path() / "stream_test_no_such_dir").string();
    // The file name is joined with the separator the temp path already uses, so the message must
    // contain exactly this string.
    const std::string missingFile = missingDir + (missingDir.find('\\') != std::string::npos ? "\\x.bin" : "/x.bin");
    struct Case {
        unsigned mode;
        Template<1> want;
    };
    // Only a read-only open yields the open message; creating and an exclusive read-write open
    // both yield the create message.
    const Case cases[] = {
        {fmOpenRead, Template<1>{"ファイル %s を開けません"}},
        {fmCreate, Template<1>{"ファイル %s を作成できません"}},
        {fmOpenReadWrite | fmShareExclusive, Template<1>{"ファイル %s を作成できません"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        try {
            TFileStream f(missingFile, c.mode);
            FAIL() << "opened a file in a missing folder";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), FormatText(c.want, missingFile));
            // Only the read-only mode raises EFOpenError; the other modes raise some other
            // EStreamError.
            EXPECT_EQ(dynamic_cast<const EFOpenError*>(&e) != nullptr, c.mode == fmOpenRead);
        }
    }
}

// The packer's background writer: bytes arrive in order and whole, and a
// short write surfaces as the write error.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "background_writer.h"
#include "exceptions.h"
#include "recording_stream.h"
#include "stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte i is (i * 31 + seed) mod 256, so seed 3 starts 3, 34, 65. Chunks seeded with different
// offsets differ from one another.
Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = std::uint8_t(i * 31 + seed);
    return b;
}

TEST(BackgroundWriter, DeliversEveryWriteInOrderAndWhole) {
    RecordingStream target(SIZE_MAX);
    Bytes want;
    {
        TBackgroundWriter writer(target);
        // Sizes that grow and shrink, so each buffer is reused at other sizes.
        for (std::size_t size : {1u << 20, 3u, 1u << 20, (3u << 20) + 5, 17u, 0u, 1u << 16}) {
            // Seeding with the count of bytes already queued ties each chunk's content to its
            // place. A dropped, repeated or reordered chunk would then not equal want.
            const Bytes chunk = Pattern(size, unsigned(want.size()));
            writer.WriteBuffer(chunk.data(), chunk.size());
            want.insert(want.end(), chunk.begin(), chunk.end());
        }
        writer.Finish();
        EXPECT_EQ(target.bytes.size(), want.size());
    }
    // Checked again after the writer is destroyed, so its teardown must neither add nor alter
    // bytes.
    EXPECT_TRUE(target.bytes == want);
}

TEST(BackgroundWriter, AShortWriteIsTheWriteErrorByFinishAtTheLatest) {
    // Four 600-byte writes total 2400 against a target built with 1000. The error may surface from
    // any WriteBuffer or from Finish, and exactly the first 1000 bytes must be kept.
    RecordingStream target(1000);
    TBackgroundWriter writer(target);
    const Bytes chunk = Pattern(600, 1);
    bool raised = false;
    try {
        for (int i = 0; i < 4; ++i) writer.WriteBuffer(chunk.data(), chunk.size());
        writer.Finish();
    } catch (const EWriteError& e) {
        raised = true;
        EXPECT_EQ(e.Message(), kit_text::kWriteError);
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(target.bytes.size(), 1000u);
}

TEST(BackgroundWriter, EndsWithoutFinishOnceItsWriteIsDone) {
    RecordingStream target(SIZE_MAX);
    {
        TBackgroundWriter writer(target);
        const Bytes chunk = Pattern(1 << 20, 2);
        writer.WriteBuffer(chunk.data(), chunk.size());
    }
    EXPECT_EQ(target.bytes.size(), std::size_t(1) << 20);
}

}  // namespace

// The images of OLD and NEW found, paired and staged (image_stages.h).
#include "image_stages.h"

#include <algorithm>
#include <cstring>

#include "exe_image.h"
#include "exe_plan.h"

namespace patchenc {
namespace {

// Writes v seven bits per byte, lowest first, with the high bit set on every byte but the last:
// 300 becomes 0xAC 0x02.
void Number(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (; v >= 0x80; v >>= 7) out.push_back(std::uint8_t(v | 0x80));
    out.push_back(std::uint8_t(v));
}

// The pairs of OLD's and NEW's images, by index.
std::vector<std::pair<std::size_t, std::size_t>> Pair(const std::vector<ImagePlace>& olds,
                                                      const std::vector<ImagePlace>& news) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Pairing by index only holds when both builds have as many images and each index has the same
    // kind in both.
    bool alike = olds.size() == news.size();
    for (std::size_t i = 0; alike && i < olds.size(); ++i) alike = olds[i].is64 == news[i].is64;
    if (alike) {
        for (std::size_t i = 0; i < olds.size(); ++i) pairs.push_back({i, i});
        return pairs;
    }
    // Greedy and in order: each NEW image takes the first OLD image from next on that has its kind
    // and is within a factor of two in length. A NEW image with no match stays unpaired. For
    // example, an OLD of 100 and a NEW of 250 fail, since 250 > 200.
    std::size_t next = 0;  // OLD's images before this are paired or passed
    for (std::size_t n = 0; n < news.size(); ++n)
        for (std::size_t o = next; o < olds.size(); ++o) {
            const std::uint64_t a = olds[o].length, b = news[n].length;
            if (olds[o].is64 == news[n].is64 && a <= 2 * b && b <= 2 * a) {
                pairs.push_back({o, n});
                next = o + 1;
                break;
            }
        }
    return pairs;
}

}  // namespace

std::vector<ImagePlace> FindImages(const std::uint8_t* bytes, std::uint32_t size) {
    std::vector<ImagePlace> images;
    // Stopping at size - 1, and searching only size - at - 1 bytes, keeps bytes[at + 1] within the
    // buffer.
    for (std::uint32_t at = 0; at + 1 < size;) {
        const void* m = std::memchr(bytes + at, 'M', size - at - 1);
        if (!m) break;
        at = std::uint32_t(static_cast<const std::uint8_t*>(m) - bytes);
        exe::Image image;
        if (bytes[at + 1] != 'Z' || !image.Parse(bytes + at, size - at)) {
            ++at;
            continue;
        }
        // The image spans at least 0x40 bytes and reaches to the furthest end of any section's
        // bytes.
        std::uint32_t length = 0x40;
        for (int i = 0; i < image.sectionCount; ++i)
            length = std::max(length, image.sections[i].offset + image.sections[i].size);
        images.push_back({at, length, image.is64});
        at += length;
    }
    return images;
}

std::vector<ImageStage> PlanImageStages(const std::uint8_t* old, std::uint32_t oldSize, const std::uint8_t* now,
                                        std::uint32_t newSize, const std::function<void(double)>& progress) {
    const std::vector<ImagePlace> olds = FindImages(old, oldSize), news = FindImages(now, newSize);
    const auto pairs = Pair(olds, news);
    std::vector<ImageStage> stages;
    // With fewer than two pairs, the single stage of versions 2 and 4 serves instead.
    if (pairs.size() < 2) return stages;
    std::uint64_t total = 0, done = 0;
    // Shares are weighted by NEW's lengths. With lengths 300 and 100, half of the second pair
    // reports (300 + 50) / 400 = 0.875.
    for (const auto& [o, n] : pairs) total += news[n].length;
    for (const auto& [o, n] : pairs) {
        std::function<void(double)> part;
        if (progress)
            part = [&, length = news[n].length](double share) {
                progress((double(done) + share * double(length)) / double(total));
            };
        ImageStage s{olds[o], {}};
        // A pair whose stage fails is dropped but still counts in done, so progress keeps rising.
        if (PlanStage(old + s.old.at, s.old.length, now + news[n].at, news[n].length, s.stage, part, true))
            stages.push_back(std::move(s));
        done += news[n].length;
    }
    if (stages.size() < 2) stages.clear();
    return stages;
}

void WriteImageStages(const std::vector<ImageStage>& stages, std::vector<std::uint8_t>& out) {
    Number(out, std::uint32_t(stages.size()));
    std::uint32_t end = 0;
    for (const ImageStage& s : stages) {
        // Each image's start is written as its gap from the end of the one before. This relies on
        // FindImages giving the images in order and apart.
        Number(out, s.old.at - end);
        Number(out, s.old.length);
        // The bases' difference less its lower 32 bits (as a signed
        // number), which the stage's own block states.
        const std::int64_t delta = std::int64_t(s.stage.baseDelta);
        // For a delta of 0x100000010, the lower part is 0x10, which leaves 1 here.
        Number(out, std::uint32_t(std::uint64_t(delta - std::int32_t(delta)) >> 32));
        WriteStage(s.stage, out);
        end = s.old.at + s.old.length;
    }
}

}  // namespace patchenc

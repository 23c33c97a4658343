// Programs inside a file: the PE images that lie one after another in a
// build (a program and its libraries, a game's data holding programs),
// found in OLD and in NEW, each of NEW's paired with its counterpart in OLD,
// and the reference stage planned for each pair on its own (patch_format.h,
// versions 5 and 6).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "exe_stage.h"

namespace patchenc {

// An image's bytes in a build: [at, at + length).
struct ImagePlace {
    std::uint32_t at, length;
    bool is64;
};

// The PE images in bytes, in order and apart: at each "MZ" whose headers
// parse, the image up to the end of its last section's bytes; the search
// goes on after it.
std::vector<ImagePlace> FindImages(const std::uint8_t* bytes, std::uint32_t size);

// An image of OLD with its stage.
struct ImageStage {
    ImagePlace old;
    exe::Stage stage;
};

// The stages of the images of OLD paired with NEW's: the images of each
// build paired in their order where they are as many and of one kind each
// (a build's programs keep their order from one release to the next), else
// each of NEW's with the first unpaired one of OLD of its kind after the
// last pair whose length is within a factor of two. Empty where fewer than
// two pairs plan a stage: one image at the start of each is the stage of
// versions 2 and 4. Tells `progress` the share done (by NEW's images'
// bytes).
std::vector<ImageStage> PlanImageStages(const std::uint8_t* old, std::uint32_t oldSize, const std::uint8_t* now,
                                        std::uint32_t newSize, const std::function<void(double)>& progress = {});

// Appends the blocks of versions 5 and 6 as the applier reads them.
void WriteImageStages(const std::vector<ImageStage>& stages, std::vector<std::uint8_t>& out);

}  // namespace patchenc

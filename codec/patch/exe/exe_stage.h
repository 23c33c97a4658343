// The reference stage of a patch (patch_format.h, version 2): a map of
// OLD's RVAs to NEW's, and OLD relocated by it. The applier reads the
// stage's block from the patch and rewrites OLD's references (exe_refs.h)
// as if their places and targets had moved by the map, so that code and
// data that moved as a whole match NEW byte for byte; the encoder makes the
// same OLD' to code NEW against.
#pragma once

#include <cstdint>
#include <memory>

namespace exe {

class Stage {
public:
    // Reads a stage block from [p, end) and moves p past it. False when it
    // is malformed or memory ran out.
    bool Read(const std::uint8_t*& p, const std::uint8_t* end);
    // Sizes the map for count entries, for the caller to fill: the
    // encoder's way in.
    bool Reset(std::uint64_t baseDelta, std::uint32_t count);

    // Rewrites the references of the image in old in place. An old that is
    // no PE image stays as it is.
    // False when memory ran out.
    bool Relocate(std::uint8_t* old, std::uint32_t size) const;

    // Where the map takes an RVA of OLD: x plus the shift of the last entry
    // at or below it (none: x).
    std::uint32_t Map(std::uint32_t x) const;

    std::uint64_t baseDelta = 0;  // NEW's image base less OLD's, mod 2^64
    std::uint32_t count = 0;
    std::uint32_t *bounds = nullptr, *shifts = nullptr;  // bounds rising; shifts mod 2^32

private:
    std::unique_ptr<std::uint32_t[]> entries_;  // the bounds, then the shifts
};

}  // namespace exe

// Patch sets and patch SETUP.exe images for the GUI tests.
#include "patch_setup.h"

#include <algorithm>
#include <stdexcept>

// The patch format's headers before <windows.h> (through gui_env.h), whose
// `far` and `near` macros would eat the names of its distance models.
#include "build_identity.h"
#include "patch_encode.h"
#include "patch_set.h"
#include "step_coder.h"

#include "exe_image_builder.h"
#include "exe_stage.h"

#include "encoder.h"
#include "exceptions.h"
#include "gui_env.h"
#include "setup_recipe.h"
#include "sha256.h"

std::wstring WritePatchSetup(const std::wstring& dir, const std::vector<Bytes>& olds, const Bytes& fresh, bool full,
                             const std::vector<Bytes>& patches) {
    // The stub comes from --stub, so without it every caller throws here.
    const Bytes stub = ReadBytes(Config().stub);
    if (stub.empty()) throw std::runtime_error("cannot read SETUP-stub.exe");
    Bytes image;
    try {
        image = publish::MakeSetupExe({stub, fresh, olds, nullptr, full, patches}).image;
    } catch (const Exception& e) {
        // The packer's Exception is turned into std::runtime_error so the test reports its
        // message.
        throw std::runtime_error(e.Message());
    }
    const std::wstring path = dir + L"SETUP.exe";
    WriteBytes(path, image);
    return path;
}

Bytes PatchOfChangedBytes(const Bytes& old, const Bytes& fresh) {
    using namespace patchenc;
    if (old.size() != fresh.size()) throw std::invalid_argument("OLD and NEW differ in size");
    const std::uint32_t size = std::uint32_t(old.size());
    // OLD and NEW are put into one text, NEW right after OLD, so the byte at NEW's place p sits at
    // size+p and OLD's byte at the same place is exactly `size` back.
    Bytes both(old);
    both.insert(both.end(), fresh.begin(), fresh.end());
    const Text text{both.data(), size, size, 2};
    Bytes out(patchfmt::kHeaderSize);
    patchfmt::Header header;
    header.pb = text.pb;
    header.oldSize = header.newSize = size;
    header.Write(out.data());
    StepCoder coder(text, out);
    Registers regs;
    regs.anchor = size;
    // OLD's byte at NEW's place is at distance `size`: a new match the
    // first time, rep0 after it (literals keep the reps).
    constexpr std::uint32_t kLongest = 1u << 16;
    bool copied = false;
    for (std::uint32_t p = 0; p < size;) {
        std::uint32_t same = 0;
        while (p + same < size && same < kLongest && old[p + same] == fresh[p + same]) ++same;
        Step step;
        // A run shorter than kMinMatch leaves the Step as constructed, and p moves on by that
        // Step's length.
        if (same >= patchfmt::kMinMatch) {
            step.kind = copied ? StepKind::kRep0 : StepKind::kMatch;
            step.length = same;
            step.distance = size;
            copied = true;
        }
        coder.Encode(step, p, regs);
        p += step.length;
    }
    coder.Flush();
    return out;
}

ExeRelease MakeExeRelease(bool is64, int functions) {
    // Both builds share is64, functions and the last argument; only the fresh one gets 40 and
    // 5000, the grown function of the header's description.
    return {testpe::Build({is64, functions, -1, 0, 3}), testpe::Build({is64, functions, 40, 5000, 3})};
}

Bytes StagePatch(const Bytes& old, const Bytes& fresh) {
    PatchOptions options;
    // Every other option keeps its default; only the stage is forced on.
    options.exeStage = ExeStage::kOn;
    return EncodePatch(old.data(), old.size(), fresh.data(), fresh.size(), options);
}

bool CarriesAMovingStage(const Bytes& patch) {
    patchfmt::Header header;
    // Too short, an unreadable header or a format version without a stage all mean no moving
    // stage.
    if (patch.size() < patchfmt::kHeaderSize || !header.Read(patch.data()) || !patchfmt::HasStage(header.version))
        return false;
    exe::Stage stage;
    const std::uint8_t* p = patch.data() + patchfmt::kHeaderSize;
    if (!stage.Read(p, patch.data() + patch.size())) return false;
    // The stage is read right after the header; it counts as moving only when some shift is
    // nonzero, since a map of zero shifts does not relocate OLD.
    for (std::uint32_t i = 0; i < stage.count; ++i)
        if (stage.shifts[i] != 0) return true;
    return false;
}

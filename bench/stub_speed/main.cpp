// stub_speed SETUP.exe OLD: how fast the shipping code makes the new build
// a SETUP.exe carries, both ways. SETUP.exe is made with
// `packer setup NEW SETUP.exe --from OLD --full`, so it holds the container
// and the patch from OLD; this program times decoding the container from
// the resource into memory, as the full update reads it, and applying the
// patch to OLD in memory, with the same objects SETUP.exe is linked from.
// Prints the best of repeated runs of each and their ratio.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "best_seconds.h"
#include "buffer_stream.h"
#include "decoder.h"
#include "exceptions.h"
#include "patch_decode.h"
#include "patch_set.h"
#include "payload_checksum.h"
#include "resource_stream.h"

using Bytes = std::vector<std::uint8_t>;

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: stub_speed SETUP.exe OLD\n");
        return 2;
    }
    const HMODULE setup = ::LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    std::ifstream oldFile(argv[2], std::ios::binary);
    const Bytes old{std::istreambuf_iterator<char>(oldFile), {}};
    if (!setup || old.empty()) {
        std::fprintf(stderr, "stub_speed: cannot read the SETUP.exe or OLD\n");
        return 1;
    }
    try {
        TResourceStream setStream(setup, payload::kPatchSetResource);
        payload::PatchSet set;
        if (!payload::PatchSet::Read(setStream.Memory(), setStream.Size(), set) || set.bases.size() != 1 ||
            set.bases[0].identity.size != old.size()) {
            std::fprintf(stderr, "stub_speed: the SETUP.exe does not patch from OLD alone\n");
            return 1;
        }
        Bytes decoded(set.target.size), applied(set.target.size);
        const double decode = BestSeconds([&] {
            TResourceStream container(setup, payload::kPayloadResource);
            BufferStream out(decoded.data());
            DecodePayload(container, out);
        });
        bool ok = true;
        const double apply = BestSeconds([&] {
            ok &= ApplyPatch(old.data(), old.size(), set.bases[0].patch, set.bases[0].patchSize, applied.data(),
                             applied.size());
        });
        if (!ok || decoded != applied) {
            std::fprintf(stderr, "stub_speed: the two ways gave different builds\n");
            return 1;
        }
        std::printf("%u %.3f %.3f\n", unsigned(set.target.size), decode * 1e3, apply * 1e3);
    } catch (const Exception& e) {
        std::fprintf(stderr, "stub_speed: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

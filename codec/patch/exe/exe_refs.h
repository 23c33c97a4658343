// The references of a PE image: places whose bytes hold where something
// else in the image is, so that they change when code or data moves.
//   abs32 / abs64  an address (image base + RVA), found through the base
//                  relocation table;
//   rel32          a 32-bit displacement from the end of its instruction:
//                  call / jmp / jcc rel32 in executable sections, and on
//                  x86-64 RIP-relative memory operands and the entries of
//                  the switch tables they lea (offsets from the table);
//   rva32          an RVA: on x86-64 .pdata's function entries (rvaEnd: an
//                  entry's end, one past the function, so it counts from
//                  the function's last byte);
//   and in .eh_frame (i686 GCC builds) each function's start, a rel32
//   from its own place.
// (Import and export tables are left out: they change little between
// releases and their walks would weigh on SETUP.exe's size.)
// Found from the bytes alone, the same way by the patch encoder and the
// applier; whatever the bytes, every reference handed out lies inside them.
#pragma once

#include <cstdint>

#include "exe_image.h"

namespace exe {

enum class RefKind : std::uint8_t { kAbs32, kAbs64, kRel32, kRva32, kRvaEnd };

struct Ref {
    RefKind kind;
    std::uint32_t offset;  // file offset of its bytes (4, or 8 for abs64)
    std::uint32_t rva;     // RVA of its bytes
    std::uint32_t target;  // RVA it points at
    std::uint32_t next;    // rel32: the RVA its displacement counts from
};

// The families a patch's stage relocates, as its block states them: every
// one above, and the base relocation table written anew from the relocated
// addresses' new places. (The number leaves room for other sets; an applier
// refuses one it does not know.)
inline constexpr unsigned kFamilies = 31;

using RefVisitor = void (*)(void* context, const Ref& ref);

// Calls visit for each reference: first the relocated addresses, then the
// executable sections' rel32 operands that do not overlap one of those,
// then the tables. Nothing is read again at a
// reference's bytes once it has been visited, so a visitor may rewrite them
// and the references found stay those of the original bytes. False when
// memory ran out.
bool ForEachReference(const Image& image, const std::uint8_t* bytes, std::uint32_t size, RefVisitor visit,
                      void* context);

}  // namespace exe

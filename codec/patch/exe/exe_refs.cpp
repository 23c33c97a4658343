// Finding an image's references: a walk of the base relocation table, an
// opcode scan of the executable sections (no disassembly: an operand is
// taken when its opcode fits and its target lands where such a target can
// be), and walks of the call frame and exception tables. The walks
// together visit no more entries than a budget in proportion to the
// image's size.
#include "exe_refs.h"

#include <new>

#include "byte_order.h"

namespace exe {
namespace {

// Two-byte opcodes 0F xx with a ModR/M byte and no immediate that may take
// a RIP-relative operand (SSE moves and arithmetic, cmov, movzx / movsx,
// imul), and one-byte ones, as bit sets.
constexpr std::uint32_t kTwoByte[8] = {0x01FF0000u, 0x0000FF00u, 0xFFFEFFFFu, 0xC070FFFFu,
                                       0x00000000u, 0xC0C08000u, 0xFFFE0000u, 0x7FFFFFFFu};
// ALU ops, movsxd, imul, the immediate groups 80..83, test / xchg / mov /
// lea, shifts and mov by immediate, x87 memory operands, group FF.
constexpr std::uint32_t kOneByte[8] = {0x0F0F0F0Fu, 0x0F0F0F0Fu, 0x00000000u, 0x00000A08u,
                                       0x00002FFBu, 0x00000000u, 0xFF0000C3u, 0x80000000u};

bool Has(const std::uint32_t* set, unsigned byte) { return (set[byte >> 5] >> (byte & 31)) & 1; }

// One-byte opcodes whose immediate follows the displacement: a byte (80,
// 83, C0, C1, C6, 6B) or four (81, C7, 69).
constexpr std::uint32_t kImmediate1[8] = {0, 0, 0, 0x00000800u, 0x00000009u, 0, 0x00000043u, 0};
constexpr std::uint32_t kImmediate4[8] = {0, 0, 0, 0x00000200u, 0x00000002u, 0, 0x00000080u, 0};

class Walker {
public:
    Walker(const Image& image, const std::uint8_t* bytes, std::uint32_t size, RefVisitor visit, void* context)
        : image_(image), b_(bytes), size_(size), visit_(visit), context_(context), budget_(size / 2 + 4096) {}
    ~Walker() { delete[] marked_; }

    // Marks the relocated addresses and visits them.
    bool Relocations();
    void Scan(bool rip);
    void Tables();

private:
    void Visit(RefKind kind, std::uint32_t offset, std::uint32_t rva, std::uint32_t target, std::uint32_t next) {
        visit_(context_, Ref{kind, offset, rva, target, next});
    }
    // A table of 32-bit offsets from base to code, as x86-64 compilers make
    // for a switch and load with lea: its entries up to the first that
    // does not land in an executable section, or was taken already.
    void JumpTable(std::uint32_t base);
    // The start of each function in .eh_frame (DWARF call frames of i686
    // GCC builds) that its CIE codes relative to the field's own place.
    void Frames();
    bool Spend() { return budget_ != 0 && --budget_ != 0; }
    bool Marked(std::uint32_t from, std::uint32_t to) const {
        for (std::uint32_t i = from; i < to; ++i)
            if (marked_[i >> 3] >> (i & 7) & 1) return true;
        return false;
    }

    const Image& image_;
    const std::uint8_t* b_;
    std::uint32_t size_;
    RefVisitor visit_;
    void* context_;
    std::uint32_t budget_;
    std::uint8_t* marked_ = nullptr;  // a bit per byte: part of a relocated address
};

bool Walker::Relocations() {
    marked_ = new (std::nothrow) std::uint8_t[size_ / 8 + 1]();
    if (!marked_) return false;
    std::uint32_t table;
    const std::uint32_t tableSize = image_.dirSize[kDirReloc];
    if (!image_.Offset(image_.dirRva[kDirReloc], tableSize, table)) return true;
    for (std::uint32_t at = 0; tableSize - at >= 8;) {
        const std::uint32_t page = LoadU32LE(b_ + table + at), blockSize = LoadU32LE(b_ + table + at + 4);
        if (blockSize < 8 || blockSize > tableSize - at) break;
        for (std::uint32_t e = at + 8; e + 2 <= at + blockSize; e += 2) {
            const unsigned entry = LoadU16LE(b_ + table + e), type = entry >> 12;
            if (type != 3 && type != 10) continue;
            const std::uint32_t width = type == 3 ? 4 : 8, rva = page + (entry & 0xFFF);
            std::uint32_t o;
            if (!image_.Offset(rva, width, o)) continue;
            // The target's RVA: the address less the image base, modulo 2^32
            // (an abs64's upper half does not change it).
            const std::uint32_t target = LoadU32LE(b_ + o) - std::uint32_t(image_.imageBase);
            for (std::uint32_t i = o; i < o + width; ++i) marked_[i >> 3] |= std::uint8_t(1u << (i & 7));
            Visit(width == 4 ? RefKind::kAbs32 : RefKind::kAbs64, o, rva, target, 0);
        }
        at += blockSize;
    }
    return true;
}

void Walker::Scan(bool rip) {
    // The bytes an instruction with such an operand can start with: most
    // bytes are none of them and cost one look-up.
    std::uint32_t first[8];
    for (int k = 0; k < 8; ++k) first[k] = rip ? kOneByte[k] : 0;
    first[0] |= 1u << 0x0F;
    first[0xE8 >> 5] |= 3u << (0xE8 & 31);
    for (int s = 0; s < image_.sectionCount; ++s) {
        const Section& sec = image_.sections[s];
        if (!sec.executable) continue;
        const std::uint32_t end = sec.offset + sec.size;
        for (std::uint32_t i = sec.offset; end - i >= 7; ++i) {
            const unsigned c = b_[i];
            if (!Has(first, c)) continue;
            // Past the look-up any byte but 0F, E8 and E9 is a one-byte
            // opcode of kOneByte.
            const unsigned c1 = b_[i + 1];
            std::uint32_t at = 0, imm = 0;
            bool data = true;
            if (c == 0xE8 || c == 0xE9) {
                at = i + 1;
                data = false;
            } else if (c == 0x0F) {
                if ((c1 & 0xF0) == 0x80) {
                    at = i + 2;
                    data = false;
                } else if (rip && Has(kTwoByte, c1) && (b_[i + 2] & 0xC7) == 5) {
                    at = i + 3;
                }
            } else if ((c1 & 0xC7) == 5) {
                at = i + 2;
                imm = Has(kImmediate4, c) ? 4 : Has(kImmediate1, c);
            }
            // at <= i + 3 and end - i >= 7: the operand is inside the section.
            if (at == 0 || Marked(i, at + 4)) continue;
            const std::uint32_t rva = sec.rva + (at - sec.offset), next = rva + 4 + imm;
            const std::uint32_t target = next + LoadU32LE(b_ + at);
            const Section* to = image_.SectionAt(target);
            if (!to || !(data || to->executable)) continue;
            Visit(RefKind::kRel32, at, rva, target, next);
            if (data && c == 0x8D && !to->executable) JumpTable(target);
            i = at + 3;
        }
    }
}

void Walker::JumpTable(std::uint32_t base) {
    for (std::uint32_t rva = base, o; Spend() && image_.Offset(rva, 4, o) && !Marked(o, o + 4); rva += 4) {
        const std::uint32_t target = base + LoadU32LE(b_ + o);
        const Section* to = image_.SectionAt(target);
        if (!to || !to->executable) return;
        for (std::uint32_t i = o; i < o + 4; ++i) marked_[i >> 3] |= std::uint8_t(1u << (i & 7));
        Visit(RefKind::kRel32, o, rva, target, base);
    }
}

// A ULEB128 / SLEB128 number's length is all a CIE's walk needs.
std::uint32_t SkipNumber(const std::uint8_t* b, std::uint32_t at, std::uint32_t end) {
    while (at < end && b[at] & 0x80) ++at;
    return at + 1;
}

void Walker::Frames() {
    for (int s = 0; s < image_.sectionCount; ++s) {
        const Section& sec = image_.sections[s];
        if (LoadU32LE(sec.name) != 0x5F68652Eu || LoadU32LE(sec.name + 4) != 0x6D617266u) continue;  // ".eh_fram"
        const std::uint32_t end = sec.offset + sec.size;
        std::uint32_t cie = 0, encoding = 0;  // the last CIE and its FDEs' pointer encoding
        for (std::uint32_t at = sec.offset; end - at >= 12 && Spend();) {
            const std::uint32_t length = LoadU32LE(b_ + at), id = LoadU32LE(b_ + at + 4);
            if (length < 8 || length > end - at - 4) break;
            const std::uint32_t next = at + 4 + length;
            if (id == 0) {
                // version, augmentation string, code and data alignment, return
                // register, then for "z...": the data's length and its fields.
                cie = at;
                encoding = 0;
                std::uint32_t p = at + 9, aug = p;
                while (p < next && b_[p] != 0) ++p;
                p = SkipNumber(b_, SkipNumber(b_, p + 1, next), next);
                p = b_[at + 8] == 1 ? p + 1 : SkipNumber(b_, p, next);
                if (b_[aug] == 'z') {
                    p = SkipNumber(b_, p, next);
                    for (std::uint32_t a = aug + 1; p < next && a < next && b_[a] != 0; ++a) {
                        if (b_[a] == 'R') encoding = b_[p];
                        if (b_[a] == 'P') p += (b_[p] & 7) == 2 ? 2 : 4;  // udata2, else 4 bytes
                        if (b_[a] != 'L' && b_[a] != 'R' && b_[a] != 'P') break;
                        ++p;
                    }
                }
            } else if (at + 4 - id == cie && (encoding & 0x7F) == 0x1B) {
                // pc_begin, pcrel sdata4: from its own place.
                const std::uint32_t rva = sec.rva + (at + 8 - sec.offset);
                Visit(RefKind::kRel32, at + 8, rva, rva + LoadU32LE(b_ + at + 8), rva);
            }
            at = next;
        }
    }
}

void Walker::Tables() {
    Frames();
    // x86-64 exception table: begin, end (one past the function) and unwind
    // data of each function.
    std::uint32_t o;
    for (std::uint32_t i = 0, entry = image_.dirRva[kDirException];
         image_.is64 && i < image_.dirSize[kDirException] / 12 && Spend(); ++i, entry += 12) {
        if (!image_.Offset(entry, 12, o)) continue;
        for (std::uint32_t k = 0; k < 12; k += 4) {
            const std::uint32_t value = LoadU32LE(b_ + o + k);
            if (value != 0)
                Visit(k == 4 ? RefKind::kRvaEnd : RefKind::kRva32, o + k, entry + k, k == 4 ? value - 1 : value, 0);
        }
    }
}

}  // namespace

bool ForEachReference(const Image& image, const std::uint8_t* bytes, std::uint32_t size, RefVisitor visit,
                      void* context) {
    Walker walker(image, bytes, size, visit, context);
    if (!walker.Relocations()) return false;
    walker.Scan(image.is64);
    walker.Tables();
    return true;
}

}  // namespace exe

// The stage block and the relocation of OLD. Every number the block gives
// is checked: a family set of known bits, map entries that fit in the
// block's bytes, bounds that rise strictly. The rewrite is 32-bit
// arithmetic modulo 2^32 (64-bit for an abs64), alike on every build.
#include "exe_stage.h"

#include <cstring>
#include <new>

#include "byte_order.h"
#include "exe_refs.h"
#include "patch_format.h"

namespace exe {
namespace {

using patchfmt::ReadNumber;
using patchfmt::Unzigzag;

struct Rewrite {
    const Stage& stage;
    std::uint8_t* bytes;
    std::uint64_t newBase;
    std::uint32_t* places;  // the relocated addresses' new RVAs, when the table is written anew
    std::uint32_t placeCount, placeRoom;
};

// Sorts v[0, n) rising: a heap sort, small and of bounded time.
void Sort(std::uint32_t* v, std::uint32_t n) {
    const auto sift = [v](std::uint32_t i, std::uint32_t size) {
        for (std::uint32_t child; (child = 2 * i + 1) < size; i = child) {
            if (child + 1 < size && v[child + 1] > v[child]) ++child;
            if (v[i] >= v[child]) return;
            const std::uint32_t t = v[i];
            v[i] = v[child];
            v[child] = t;
        }
    };
    for (std::uint32_t i = n / 2; i-- > 0;) sift(i, n);
    for (std::uint32_t end = n; end-- > 1;) {
        const std::uint32_t t = v[0];
        v[0] = v[end];
        v[end] = t;
        sift(0, end);
    }
}

// The base relocation table at [table, table + size) written from the
// sorted new places: a block per 4 KiB page, its entries padded to four
// bytes, as linkers write it; what does not fit is left out, the rest of
// the room zero.
void WriteTable(std::uint8_t* table, std::uint32_t size, const std::uint32_t* places, std::uint32_t n, unsigned type) {
    std::uint32_t at = 0;
    for (std::uint32_t i = 0, j; i < n; i = j) {
        const std::uint32_t page = places[i] & ~0xFFFu;
        for (j = i; j < n && (places[j] & ~0xFFFu) == page;) ++j;
        const std::uint32_t blockSize = 8 + 2 * (j - i + ((j - i) & 1));
        if (blockSize > size - at) break;
        StoreU32LE(table + at, page);
        StoreU32LE(table + at + 4, blockSize);
        for (std::uint32_t k = i; k < j; ++k)
            StoreU16LE(table + at + 8 + 2 * (k - i), std::uint16_t(type << 12 | (places[k] & 0xFFF)));
        at += blockSize;
        if ((j - i) & 1) StoreU16LE(table + at - 2, 0);
    }
    std::memset(table + at, 0, size - at);
}

void RewriteOne(void* context, const Ref& r) {
    Rewrite& w = *static_cast<Rewrite*>(context);
    std::uint64_t value = w.stage.Map(r.target);
    if (r.kind <= RefKind::kAbs64) {  // kAbs32 or kAbs64
        value += w.newBase;
        if (w.placeCount < w.placeRoom) w.places[w.placeCount++] = w.stage.Map(r.rva);
    }
    if (r.kind == RefKind::kRel32) value -= w.stage.Map(r.rva) + (r.next - r.rva);
    if (r.kind == RefKind::kRvaEnd) ++value;
    StoreU32LE(w.bytes + r.offset, std::uint32_t(value));
    if (r.kind == RefKind::kAbs64) StoreU32LE(w.bytes + r.offset + 4, std::uint32_t(value >> 32));
}

}  // namespace

bool Stage::Reset(std::uint64_t delta, std::uint32_t entries) {
    baseDelta = delta;
    count = entries;
    entries_.reset(new (std::nothrow) std::uint32_t[2 * std::size_t(entries) + 1]);
    bounds = entries_.get();
    shifts = bounds + entries;
    return bounds != nullptr;
}

bool Stage::Read(const std::uint8_t*& p, const std::uint8_t* end) {
    std::uint32_t familySet, delta, entries;
    if (!ReadNumber(p, end, familySet) || familySet != kFamilies || !ReadNumber(p, end, delta) ||
        !ReadNumber(p, end, entries) || entries > std::uint32_t(end - p) / 2 ||
        !Reset(std::int32_t(Unzigzag(delta)), entries))
        return false;
    std::uint32_t bound = 0, shift = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t step, change;
        if (!ReadNumber(p, end, step) || !ReadNumber(p, end, change) || (i > 0 && step == 0) || bound + step < bound)
            return false;
        bound += step;
        shift += Unzigzag(change);
        bounds[i] = bound;
        shifts[i] = shift;
    }
    return true;
}

std::uint32_t Stage::Map(std::uint32_t x) const {
    // The first entry above x, by halving.
    std::uint32_t low = 0, high = count;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (bounds[mid] <= x)
            low = mid + 1;
        else
            high = mid;
    }
    return low == 0 ? x : x + shifts[low - 1];
}

bool Stage::Relocate(std::uint8_t* old, std::uint32_t size) const {
    Image image;
    if (!image.Parse(old, size)) return true;
    std::uint32_t table = 0, tableSize = image.dirSize[kDirReloc];
    const bool writeTable = image.Offset(image.dirRva[kDirReloc], tableSize, table);
    // A table entry of two bytes for each address: room for all of them.
    std::unique_ptr<std::uint32_t[]> places(new (std::nothrow) std::uint32_t[writeTable ? tableSize / 2 + 1 : 1]);
    Rewrite w{*this, old, image.imageBase + baseDelta, places.get(), 0, writeTable ? tableSize / 2 : 0};
    if (!places || !ForEachReference(image, old, size, RewriteOne, &w)) return false;
    if (writeTable) {
        Sort(places.get(), w.placeCount);
        WriteTable(old + table, tableSize, places.get(), w.placeCount, image.is64 ? 10 : 3);
    }
    return true;
}

}  // namespace exe

// Small PE images for the patch format's reference stage: a program of
// functions that call one another (call rel32), a table of pointers to them
// in .rdata (abs32 / abs64 with base relocations), on x86-64 RIP-relative
// loads of that table and a function table in .pdata. A release that grows
// one function moves every function after it, as a linker would.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testpe {

using Bytes = std::vector<std::uint8_t>;

inline void Put(Bytes& b, std::size_t at, std::uint64_t v, int width) {
    if (b.size() < at + width) b.resize(at + width);
    for (int i = 0; i < width; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

inline std::uint32_t Align(std::uint32_t v, std::uint32_t a) { return (v + a - 1) / a * a; }

struct Program {
    bool is64 = false;
    int functions = 120;
    int grown = -1;            // the function that grows, or -1
    std::uint32_t growth = 0;  // by this many bytes, in its middle
    std::uint32_t seed = 1;
    std::uint64_t base = 0;  // the image base, 0 for the linkers' usual one
};

inline Bytes Build(const Program& pg) {
    constexpr std::uint32_t kText = 0x1000, kFileAlign = 0x200, kSectionAlign = 0x1000;
    const std::uint64_t base = pg.base ? pg.base : pg.is64 ? 0x140000000ull : 0x400000u;
    const int ptr = pg.is64 ? 8 : 4;
    // Each function: its own filler, calls to others, loads of the table.
    std::mt19937 sizes(pg.seed);
    std::vector<std::uint32_t> start(pg.functions), length(pg.functions);
    std::uint32_t at = kText;
    for (int f = 0; f < pg.functions; ++f) {
        start[f] = at;
        length[f] = 64 + sizes() % 400 + (f == pg.grown ? pg.growth : 0);
        at = Align(at + length[f], 16);
    }
    const std::uint32_t textSize = at - kText;
    const std::uint32_t rdata = Align(at, kSectionAlign), table = rdata + 64;
    Bytes text(textSize, 0xCC);
    for (int f = 0; f < pg.functions; ++f) {
        std::mt19937 rng(pg.seed * 7919 + f);
        std::uint32_t p = start[f] - kText, end = p + length[f] - 1;
        const std::uint32_t middle = p + (length[f] - (f == pg.grown ? pg.growth : 0)) / 2;
        while (p + 8 < end) {
            if (f == pg.grown && p >= middle && p < middle + pg.growth) {
                text[p++] = 0x90;
                continue;
            }
            switch (rng() % 5) {
            case 0: {  // call another function
                const std::uint32_t to = start[rng() % pg.functions];
                text[p] = 0xE8;
                Put(text, p + 1, to - (kText + p + 5), 4);
                p += 5;
                break;
            }
            case 1:
                if (pg.is64) {  // mov rax, [rip + table entry]
                    const std::uint32_t entry = table + ptr * (rng() % pg.functions);
                    text[p] = 0x48, text[p + 1] = 0x8B, text[p + 2] = 0x05;
                    Put(text, p + 3, entry - (kText + p + 7), 4);
                    p += 7;
                    break;
                }
                [[fallthrough]];
            default:  // mov eax, [ebp + n]: no reference
                text[p] = 0x8B, text[p + 1] = 0x45, text[p + 2] = std::uint8_t(rng() % 32 * 4);
                p += 3;
            }
        }
        while (p < end) text[p++] = 0x90;
        text[end] = 0xC3;
    }
    // .rdata: a name, then the table of pointers to every function.
    Bytes rd(64, 'x');
    for (int f = 0; f < pg.functions; ++f) Put(rd, 64 + ptr * f, base + start[f], ptr);
    const std::uint32_t unwind = std::uint32_t(rd.size());
    Put(rd, unwind, 0x00000001, 4);  // one unwind record every function shares
    // .pdata (x86-64): begin, end, unwind of each function.
    Bytes pd;
    for (int f = 0; pg.is64 && f < pg.functions; ++f) {
        Put(pd, 12 * f, start[f], 4);
        Put(pd, 12 * f + 4, start[f] + length[f], 4);
        Put(pd, 12 * f + 8, rdata + unwind, 4);
    }
    // .reloc: the table's entries, a block per page.
    Bytes rl;
    for (int f = 0; f < pg.functions;) {
        const std::uint32_t page = (table + ptr * f) & ~0xFFFu, blockAt = std::uint32_t(rl.size());
        std::uint32_t n = 0;
        for (; f < pg.functions && ((table + ptr * f) & ~0xFFFu) == page; ++f, ++n)
            Put(rl, blockAt + 8 + 2 * n, (pg.is64 ? 0xA000 : 0x3000) | ((table + ptr * f) & 0xFFF), 2);
        if (n & 1) Put(rl, blockAt + 8 + 2 * n++, 0, 2);
        Put(rl, blockAt, page, 4);
        Put(rl, blockAt + 4, 8 + 2 * n, 4);
    }
    struct Sec {
        const char* name;
        const Bytes* bytes;
        std::uint32_t flags;
    };
    std::vector<Sec> secs = {{".text", &text, 0x60000020}, {".rdata", &rd, 0x40000040}};
    if (pg.is64) secs.push_back({".pdata", &pd, 0x40000040});
    secs.push_back({".reloc", &rl, 0x42000040});

    const std::uint32_t optSize = pg.is64 ? 240 : 224, headers = 0x400;
    Bytes img(headers, 0);
    img[0] = 'M', img[1] = 'Z';
    Put(img, 0x3C, 0x40, 4);
    Put(img, 0x40, 0x4550, 4);
    Put(img, 0x44, pg.is64 ? 0x8664 : 0x14C, 2);
    Put(img, 0x46, secs.size(), 2);
    Put(img, 0x54, optSize, 2);
    const std::uint32_t opt = 0x58, dirs = opt + (pg.is64 ? 112 : 96);
    Put(img, opt, pg.is64 ? 0x20B : 0x10B, 2);
    Put(img, opt + 16, start[0], 4);
    Put(img, pg.is64 ? opt + 24 : opt + 28, base, pg.is64 ? 8 : 4);
    Put(img, opt + 32, kSectionAlign, 4);
    Put(img, opt + 36, kFileAlign, 4);
    Put(img, dirs - 4, 16, 4);
    std::uint32_t rva = kText, file = headers;
    for (std::size_t i = 0; i < secs.size(); ++i) {
        const Bytes& b = *secs[i].bytes;
        const std::uint32_t h = opt + optSize + 40 * std::uint32_t(i), raw = Align(std::uint32_t(b.size()), kFileAlign);
        for (int k = 0; secs[i].name[k]; ++k) img[h + k] = std::uint8_t(secs[i].name[k]);
        Put(img, h + 8, b.size(), 4);
        Put(img, h + 12, rva, 4);
        Put(img, h + 16, raw, 4);
        Put(img, h + 20, file, 4);
        Put(img, h + 36, secs[i].flags, 4);
        if (std::string(secs[i].name) == ".pdata")
            Put(img, dirs + 8 * 3, rva, 4), Put(img, dirs + 8 * 3 + 4, b.size(), 4);
        if (std::string(secs[i].name) == ".reloc")
            Put(img, dirs + 8 * 5, rva, 4), Put(img, dirs + 8 * 5 + 4, b.size(), 4);
        img.resize(file + raw, 0);
        std::copy(b.begin(), b.end(), img.begin() + file);
        rva = Align(rva + std::uint32_t(b.size()), kSectionAlign);
        file += raw;
    }
    Put(img, opt + 56, rva, 4);  // SizeOfImage
    return img;
}

}  // namespace testpe

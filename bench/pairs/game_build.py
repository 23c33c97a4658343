#!/usr/bin/env python3
"""Writes a pair of game-like builds: a program followed by its assets.

    game_build.py OLD_PROGRAM NEW_PROGRAM OUT.old OUT.new [ASSET_BYTES]

OLD is OLD_PROGRAM then the assets; NEW is NEW_PROGRAM (the same file for a
data-only change) then the assets with one of them changed in a 64 KiB
region (a byte in 20 overwritten) and one new asset inserted in the middle.
The assets, about ASSET_BYTES of them (default 20 MiB), are of the kinds a
game ships, each 64 KiB to 1.5 MiB: compressed blobs (random bytes),
bitmaps (gradients with a little noise), sound (a sampled wave with noise)
and text tables. Everything comes from fixed seeds: the same bytes on every
machine.
"""
import math
import random
import struct
import sys


def blob(r, n):
    return r.randbytes(n)


def bitmap(r, n):
    width = 256
    rows = n // (width * 3)
    out = bytearray()
    for y in range(rows):
        for x in range(width):
            out += bytes(((x + y) & 255, (x * 2 + r.randrange(4)) & 255, (y * 3) & 255))
    return bytes(out)


def sound(r, n):
    f = r.uniform(200, 900)
    return b"".join(
        struct.pack("<h", int(12000 * math.sin(t * f / 22050) + r.randrange(-300, 300))) for t in range(n // 2))


def table(r, n):
    words = [r.randbytes(3).hex() for _ in range(400)]
    lines, m = [], 0
    while m < n:
        line = "%d,%s,%s,%d\n" % (m, r.choice(words), r.choice(words), r.randrange(100000))
        lines.append(line)
        m += len(line)
    return "".join(lines).encode()


KINDS = (blob, bitmap, sound, table)


def assets(seed, total):
    r = random.Random(seed)
    out, size, i = [], 0, 0
    while size < total:
        a = KINDS[i % len(KINDS)](r, r.randrange(64 << 10, 1536 << 10))
        out.append(a)
        size += len(a)
        i += 1
    return out


def main():
    old_program, new_program, out_old, out_new = sys.argv[1:5]
    total = int(sys.argv[5]) if len(sys.argv) > 5 else 20 << 20
    old = assets(7, total)
    new = list(old)
    r = random.Random(99)
    changed = bytearray(new[len(new) // 3])
    start = r.randrange(0, len(changed) - (64 << 10))
    for _ in range((64 << 10) // 20):
        changed[start + r.randrange(64 << 10)] = r.randrange(256)
    new[len(new) // 3] = bytes(changed)
    new.insert(len(new) // 2, assets(11, 2 << 20)[1])
    with open(old_program, "rb") as f:
        program = f.read()
    with open(out_old, "wb") as f:
        f.write(program + b"".join(old))
    with open(new_program, "rb") as f:
        program = f.read()
    with open(out_new, "wb") as f:
        f.write(program + b"".join(new))


if __name__ == "__main__":
    main()

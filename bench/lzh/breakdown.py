#!/usr/bin/env python3
"""Where the bytes of -lh5-/-lh6-/-lh7- archives go, side by side.

    breakdown.py ARCHIVE...

For each archive: the bytes of its headers, of its blocks' tables (the code-length table, the
char table and the position table), of its literals, match lengths and positions (with the
positions' extra bits), and the literal and match counts; then the packed data of its members
grouped by original size. Archives of the same files by different tools compare line by line.
Reads level 1 and level 2 headers; the data of members of other methods (stored ones) is
counted apart.
"""
import struct
import sys

NC, NT = 510, 19
SHAPES = {b"-lh5-": (14, 4), b"-lh6-": (16, 5), b"-lh7-": (17, 5)}
SIZE_GROUPS = (1024, 2048, 4096, 8192, 16384, 65536, None)


class Bits:
    """Most significant bit first, zero bits past the end as the decoders read them."""

    def __init__(self, data):
        self.data = bytes(data) + bytes(4)
        self.pos = 0

    def peek(self, n):  # n <= 17
        at = self.pos >> 3
        word = int.from_bytes(self.data[at:at + 4], "big")
        return (word >> (32 - (self.pos & 7) - n)) & ((1 << n) - 1)

    def get(self, n):
        v = self.peek(n) if n else 0
        self.pos += n
        return v


def decoder(lengths):
    """A look-up by the next (longest code) bits: prefix -> (symbol, length), canonical as LHA
    builds it (shorter codes first, equal lengths in symbol order)."""
    width = max(lengths)
    table = [None] * (1 << width)
    code = 0
    for length in range(1, width + 1):
        for s, l in enumerate(lengths):
            if l == length:
                start = code << (width - length)
                table[start:start + (1 << (width - length))] = [(s, length)] * (1 << (width - length))
                code += 1
        code <<= 1
    return width, table


def symbol(bits, table, single):
    if table is None:
        return single, 0
    width, entries = table
    s, length = entries[bits.peek(width)]
    bits.pos += length
    return s, length


def pt_lengths(bits, count, width, special):
    n = bits.get(width)
    if n == 0:
        return None, bits.get(width)
    lengths = [0] * count
    i = 0
    while i < n:
        c = bits.get(3)
        if c == 7:
            while bits.get(1):
                c += 1
        lengths[i] = c
        i += 1
        if i == special:
            i += bits.get(2)
    return lengths, None


def member(data, np_, pbit, st):
    bits = Bits(data)
    end = len(data) * 8
    while bits.pos + 16 <= end:
        start = bits.pos
        count = bits.get(16)
        if count == 0:
            break
        t_len, t_single = pt_lengths(bits, NT, 5, 3)
        st["t_table"] += bits.pos - start - 16
        char_start = bits.pos
        n = bits.get(9)
        if n == 0:
            c_table, c_single = None, bits.get(9)
        else:
            t_table = decoder(t_len) if t_len else None
            c_len = [0] * NC
            i = 0
            while i < n:
                c, _ = symbol(bits, t_table, t_single)
                if c == 0:
                    i += 1
                elif c == 1:
                    i += bits.get(4) + 3
                elif c == 2:
                    i += bits.get(9) + 20
                else:
                    c_len[i] = c - 2
                    i += 1
            c_table, c_single = decoder(c_len), None
        st["c_table"] += bits.pos - char_start
        p_start = bits.pos
        p_len, p_single = pt_lengths(bits, np_, pbit, -1)
        p_table = decoder(p_len) if p_len else None
        st["p_table"] += bits.pos - p_start
        st["block_sizes"] += 16
        st["blocks"] += 1
        for _ in range(count):
            c, length = symbol(bits, c_table, c_single)
            if c < 256:
                st["literals"] += length
                st["literal_count"] += 1
                continue
            st["lengths"] += length
            st["match_count"] += 1
            p, length = symbol(bits, p_table, p_single)
            extra = p - 1 if p > 1 else 0
            bits.get(extra)
            st["positions"] += length + extra


def walk(path):
    data = open(path, "rb").read()
    st = dict.fromkeys(("headers", "t_table", "c_table", "p_table", "block_sizes", "literals",
                        "lengths", "positions", "other", "blocks", "literal_count", "match_count"), 0)
    groups = {}
    i = 0
    while i + 21 < len(data) and data[i] != 0:
        level = data[i + 20]
        method = data[i + 2:i + 7]
        original = struct.unpack_from("<I", data, i + 11)[0]
        if level == 1:
            end = i + data[i] + 2
            ext = 0
            size = struct.unpack_from("<H", data, end - 2)[0]
            while size:
                ext += size
                end += size
                size = struct.unpack_from("<H", data, end - 2)[0]
            packed = struct.unpack_from("<I", data, i + 7)[0] - ext
        elif level == 2:
            end = i + struct.unpack_from("<H", data, i)[0]
            packed = struct.unpack_from("<I", data, i + 7)[0]
        else:
            sys.exit(f"{path}: header level {level} at {i} is not read here")
        st["headers"] += (end - i) * 8
        if method in SHAPES:
            member(data[end:end + packed], *SHAPES[method], st)
            group = next(g for g in SIZE_GROUPS if g is None or original < g)
            members, packed_sum = groups.get(group, (0, 0))
            groups[group] = (members + 1, packed_sum + packed)
        else:
            st["other"] += packed * 8
        i = end + packed
    return len(data), st, groups


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: breakdown.py ARCHIVE...")
    results = [(path, *walk(path)) for path in sys.argv[1:]]
    rows = (("headers", "headers"), ("block sizes", "block_sizes"),
            ("code-length tables", "t_table"), ("char tables", "c_table"),
            ("position tables", "p_table"), ("literals", "literals"),
            ("match lengths", "lengths"), ("positions", "positions"),
            ("other methods' data", "other"))
    print(f"{'bytes of':<22}" + "".join(f"{p[-28:]:>30}" for p, *_ in results))
    print(f"{'the archive':<22}" + "".join(f"{size:>30,}" for _, size, _, _ in results))
    for label, key in rows:
        print(f"{label:<22}" + "".join(f"{st[key] // 8:>30,}" for _, _, st, _ in results))
    rest = [size - sum(st[key] for _, key in rows) // 8 for _, size, st, _ in results]
    print(f"{'the rest (padding)':<22}" + "".join(f"{r:>30,}" for r in rest))
    for label, key in (("blocks", "blocks"), ("literals (count)", "literal_count"),
                       ("matches (count)", "match_count")):
        print(f"{label:<22}" + "".join(f"{st[key]:>30,}" for _, _, st, _ in results))
    print("\npacked data by original size: members, bytes")
    for group in SIZE_GROUPS:
        name = f"under {group:,}" if group else "larger"
        cells = [g.get(group, (0, 0)) for _, _, _, g in results]
        line = "".join(f"{m:>12,} {b:>17,}" for m, b in cells)
        if len(cells) > 1 and cells[1][1]:
            line += f"   {cells[0][1] / cells[1][1]:.4f}"
        print(f"{name:<22}{line}")


if __name__ == "__main__":
    main()

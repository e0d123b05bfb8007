#!/usr/bin/env python3
"""Checks that the unwinder finds the frame description of every byte of code that has one.

An exception is unwound through each frame by looking its return address up in the program's
binary search table (.eh_frame_hdr): the entry with the largest start at or below the address
names the frame description (FDE) used. When two descriptions start at one address and the
table keeps the wrong one (an empty description of a function part that holds no code), the
code of the other cannot be unwound: a throw through it ends the program.

For every ELF program given, every FDE that covers code is looked up by its first and its last
byte exactly as the unwinder does; each must find an FDE that covers it. Prints every miss with
the nearest symbol and exits 1 when there is one.

Usage: check_unwind_tables.py PROGRAM...
"""
import bisect
import mmap
import struct
import subprocess
import sys

DW_EH_PE_omit = 0xFF
# The fixed-size value formats of a DW_EH_PE encoding (its low four bits).
FIXED_FORMATS = {0x00: "<Q", 0x02: "<H", 0x03: "<I", 0x04: "<Q", 0x0A: "<h", 0x0B: "<i", 0x0C: "<q"}


class ElfError(Exception):
    pass


def read_sections(data):
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ElfError("not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = []
    for i in range(shnum):
        name, _type, _flags, addr, offset, size = struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize)
        headers.append((name, addr, offset, size))
    strtab_off = headers[shstrndx][2]
    sections = {}
    for name, addr, offset, size in headers:
        end = data.find(b"\0", strtab_off + name)
        sections[data[strtab_off + name:end].decode()] = (addr, offset, size)
    return sections


def leb128(data, pos, signed=False):
    """A LEB128 number at POS: its value and the position after it."""
    result = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            if signed and byte & 0x40:
                result -= 1 << shift
            return result, pos


def uleb(data, pos):
    return leb128(data, pos)


def sleb(data, pos):
    return leb128(data, pos, signed=True)


def encoded(data, pos, enc, here_addr, base_addr=0):
    """Reads a pointer in DW_EH_PE encoding ENC at POS; HERE_ADDR is the address of POS."""
    fmt = enc & 0x0F
    if fmt in (0x01, 0x09):
        value, end = (uleb if fmt == 0x01 else sleb)(data, pos)
        size = end - pos
    elif fmt in FIXED_FORMATS:
        code = FIXED_FORMATS[fmt]
        value, = struct.unpack_from(code, data, pos)
        size = struct.calcsize(code)
    else:
        raise ElfError("unknown pointer encoding 0x%02x" % enc)
    app = enc & 0x70
    if app == 0x10:
        value += here_addr
    elif app == 0x30:
        value += base_addr
    elif app != 0x00:
        raise ElfError("unsupported pointer application 0x%02x" % enc)
    return value & 0xFFFFFFFFFFFFFFFF, pos + size


def read_fdes(data, eh_addr, eh_off, eh_size):
    """Every FDE of .eh_frame as (start, length, address of the FDE)."""
    cies = {}
    fdes = []
    pos = eh_off
    end = eh_off + eh_size
    while pos + 4 <= end:
        length, = struct.unpack_from("<I", data, pos)
        if length == 0:
            break
        start = pos
        body = pos + 4
        if length == 0xFFFFFFFF:
            length, = struct.unpack_from("<Q", data, pos + 4)
            body = pos + 12
        next_entry = body + length
        cie_id, = struct.unpack_from("<I", data, body)
        if cie_id == 0:
            cies[start] = parse_cie(data, body + 4)
        else:
            cie_pos = body - cie_id
            if cie_pos not in cies:
                cies[cie_pos] = parse_cie_at(data, cie_pos)
            fde_enc = cies[cie_pos]
            p = body + 4
            pc_begin, p = encoded(data, p, fde_enc, eh_addr + (p - eh_off))
            pc_range, p = encoded(data, p, fde_enc & 0x0F, 0)
            fdes.append((pc_begin, pc_range, eh_addr + (start - eh_off)))
        pos = next_entry
    return fdes


def parse_cie_at(data, pos):
    body = pos + 4
    length, = struct.unpack_from("<I", data, pos)
    if length == 0xFFFFFFFF:
        body = pos + 12
    return parse_cie(data, body + 4)


def parse_cie(data, pos):
    """The FDE pointer encoding of the CIE whose version byte is at POS."""
    version = data[pos]
    pos += 1
    aug_end = data.find(b"\0", pos)
    aug = data[pos:aug_end].decode()
    pos = aug_end + 1
    if "eh" in aug:
        pos += 8
    _, pos = uleb(data, pos)
    _, pos = sleb(data, pos)
    if version == 1:
        pos += 1
    else:
        _, pos = uleb(data, pos)
    fde_enc = 0x00
    if aug.startswith("z"):
        _, pos = uleb(data, pos)
        for c in aug[1:]:
            if c == "R":
                fde_enc = data[pos]; pos += 1
            elif c == "L":
                pos += 1
            elif c == "P":
                enc = data[pos]; pos += 1
                _, pos = encoded(data, pos, enc & 0x0F, 0)
            elif c in "SB":
                pass
            else:
                break
    return fde_enc


def read_table(data, hdr_addr, hdr_off):
    """The binary search table of .eh_frame_hdr as sorted (start, FDE address)."""
    version, ptr_enc, count_enc, table_enc = data[hdr_off:hdr_off + 4]
    if version != 1:
        raise ElfError(".eh_frame_hdr version %d" % version)
    pos = hdr_off + 4
    _, pos = encoded(data, pos, ptr_enc, hdr_addr + (pos - hdr_off), hdr_addr)
    if count_enc == DW_EH_PE_omit or table_enc == DW_EH_PE_omit:
        return None
    count, pos = encoded(data, pos, count_enc, hdr_addr + (pos - hdr_off), hdr_addr)
    table = []
    for _ in range(count):
        loc, pos = encoded(data, pos, table_enc, hdr_addr + (pos - hdr_off), hdr_addr)
        fde, pos = encoded(data, pos, table_enc, hdr_addr + (pos - hdr_off), hdr_addr)
        table.append((loc, fde))
    return table


def symbolizer(path):
    """Looks addresses up in the program's symbol table (nm), nearest symbol at or below."""
    try:
        out = subprocess.run(["nm", "-C", "--defined-only", path], capture_output=True, text=True).stdout
    except OSError:
        out = ""
    symbols = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1].lower() in ("t", "w"):
            symbols.append((int(parts[0], 16), parts[2]))
    symbols.sort()
    starts = [s for s, _ in symbols]

    def name(addr):
        i = bisect.bisect_right(starts, addr) - 1
        return "%s+0x%x" % (symbols[i][1], addr - symbols[i][0]) if i >= 0 else "?"
    return name


def check(path):
    with open(path, "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    sections = read_sections(data)
    if ".eh_frame" not in sections:
        return []
    eh_addr, eh_off, eh_size = sections[".eh_frame"]
    fdes = read_fdes(data, eh_addr, eh_off, eh_size)
    if ".eh_frame_hdr" not in sections:
        return ["no .eh_frame_hdr: the unwinder has no table to find %d frame descriptions" % len(fdes)]
    hdr_addr, hdr_off, _ = sections[".eh_frame_hdr"]
    table = read_table(data, hdr_addr, hdr_off)
    if table is None:
        return ["the .eh_frame_hdr holds no search table"]
    length_of = {fde_addr: length for start, length, fde_addr in fdes}
    start_of = {fde_addr: start for start, length, fde_addr in fdes}
    starts = [loc for loc, _ in table]

    def lookup(pc):
        i = bisect.bisect_right(starts, pc) - 1
        if i < 0:
            return None
        fde = table[i][1]
        start, length = start_of.get(fde), length_of.get(fde)
        if start is None or not (start <= pc < start + length):
            return None
        return fde

    problems = []
    name = None
    for start, length, fde_addr in fdes:
        if length == 0:
            continue
        for pc in (start, start + length - 1):
            found = lookup(pc)
            if found is None:
                name = name or symbolizer(path)
                problems.append("code at 0x%x (%s) cannot be unwound: the table finds no frame description "
                                "for it (its own, at 0x%x, covers 0x%x..0x%x)"
                                % (pc, name(pc), fde_addr, start, start + length))
                break
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    failed = 0
    for path in argv[1:]:
        try:
            problems = check(path)
        except (OSError, ElfError, IndexError, struct.error) as e:
            problems = ["cannot be read: %s" % e]
        if problems:
            failed += 1
            print("%s: %d problem(s)" % (path, len(problems)))
            for p in problems[:20]:
                print("  " + p)
            if len(problems) > 20:
                print("  ... and %d more" % (len(problems) - 20))
    print("%d program(s) checked, %d with code that cannot be unwound" % (len(argv) - 1, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

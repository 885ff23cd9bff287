#!/usr/bin/env python3
"""Writes the identifier-character ranges, the composition pairs and the
character-name tree for universal character names.

Reads UnicodeData.txt, DerivedCoreProperties.txt,
DerivedNormalizationProps.txt and NameAliases.txt (Debian's unicode-data,
15.0) and adds the characters of Unicode 15.1 by hand. The C99, C++98 and
C11 identifier lists are the standards' annexes, transcribed below.
Usage: gen_ucn_tables.py UCD_DIR ranges > ucn_ranges.inc
       gen_ucn_tables.py UCD_DIR names > ucn_names.inc
       gen_ucn_tables.py UCD_DIR report (the stated sizes not met)
"""
import sys

from stated_counts import check, write_report
from unicode_data import property_rows, unicode_data_rows

# The bits of ucn_ranges.h.
C99, N99, CXX, C11, N11, CXX23, NXX23 = 1, 2, 4, 8, 16, 32, 64
CID, NFC, NKC, CTX = 128, 256, 512, 1024

# Unicode 15.1: the new characters and the XID changes.
NAMES_15_1 = {
    0x2FFC: "IDEOGRAPHIC DESCRIPTION CHARACTER SURROUND FROM RIGHT",
    0x2FFD: "IDEOGRAPHIC DESCRIPTION CHARACTER SURROUND FROM LOWER RIGHT",
    0x2FFE: "IDEOGRAPHIC DESCRIPTION CHARACTER HORIZONTAL REFLECTION",
    0x2FFF: "IDEOGRAPHIC DESCRIPTION CHARACTER ROTATION",
    0x31EF: "CJK STROKE HXG",
}
XID_START_15_1 = [(0x2EBF0, 0x2EE5D)]
XID_CONTINUE_15_1 = [(0x2EBF0, 0x2EE5D), (0x200C, 0x200D), (0x30FB, 0x30FB),
                     (0xFF65, 0xFF65)]

# C99 Annex D: letters and specials, then digits.
C99_LETTERS = """
00AA 00BA 00C0-00D6 00D8-00F6 00F8-01F5 01FA-0217 0250-02A8 1E00-1E9B 1EA0-1EF9
207F
0386 0388-038A 038C 038E-03A1 03A3-03CE 03D0-03D6 03DA 03DC 03DE 03E0 03E2-03F3
1F00-1F15 1F18-1F1D 1F20-1F45 1F48-1F4D 1F50-1F57 1F59 1F5B 1F5D 1F5F-1F7D
1F80-1FB4 1FB6-1FBC 1FC2-1FC4 1FC6-1FCC 1FD0-1FD3 1FD6-1FDB 1FE0-1FEC 1FF2-1FF4
1FF6-1FFC
0401-040C 040E-044F 0451-045C 045E-0481 0490-04C4 04C7-04C8 04CB-04CC 04D0-04EB
04EE-04F5 04F8-04F9
0531-0556 0561-0587
05B0-05B9 05BB-05BD 05BF 05C1-05C2 05D0-05EA 05F0-05F2
0621-063A 0640-0652 0670-06B7 06BA-06BE 06C0-06CE 06D0-06DC 06E5-06E8 06EA-06ED
0901-0903 0905-0939 093E-094D 0950-0952 0958-0963
0981-0983 0985-098C 098F-0990 0993-09A8 09AA-09B0 09B2 09B6-09B9 09BE-09C4
09C7-09C8 09CB-09CD 09DC-09DD 09DF-09E3 09F0-09F1
0A02 0A05-0A0A 0A0F-0A10 0A13-0A28 0A2A-0A30 0A32-0A33 0A35-0A36 0A38-0A39
0A3E-0A42 0A47-0A48 0A4B-0A4D 0A59-0A5C 0A5E 0A74
0A81-0A83 0A85-0A8B 0A8D 0A8F-0A91 0A93-0AA8 0AAA-0AB0 0AB2-0AB3 0AB5-0AB9
0ABD-0AC5 0AC7-0AC9 0ACB-0ACD 0AD0 0AE0
0B01-0B03 0B05-0B0C 0B0F-0B10 0B13-0B28 0B2A-0B30 0B32-0B33 0B36-0B39 0B3E-0B43
0B47-0B48 0B4B-0B4D 0B5C-0B5D 0B5F-0B61
0B82-0B83 0B85-0B8A 0B8E-0B90 0B92-0B95 0B99-0B9A 0B9C 0B9E-0B9F 0BA3-0BA4
0BA8-0BAA 0BAE-0BB5 0BB7-0BB9 0BBE-0BC2 0BC6-0BC8 0BCA-0BCD
0C01-0C03 0C05-0C0C 0C0E-0C10 0C12-0C28 0C2A-0C33 0C35-0C39 0C3E-0C44 0C46-0C48
0C4A-0C4D 0C60-0C61
0C82-0C83 0C85-0C8C 0C8E-0C90 0C92-0CA8 0CAA-0CB3 0CB5-0CB9 0CBE-0CC4 0CC6-0CC8
0CCA-0CCD 0CDE 0CE0-0CE1
0D02-0D03 0D05-0D0C 0D0E-0D10 0D12-0D28 0D2A-0D39 0D3E-0D43 0D46-0D48 0D4A-0D4D
0D60-0D61
0E01-0E3A 0E40-0E5B
0E81-0E82 0E84 0E87-0E88 0E8A 0E8D 0E94-0E97 0E99-0E9F 0EA1-0EA3 0EA5 0EA7
0EAA-0EAB 0EAD-0EAE 0EB0-0EB9 0EBB-0EBD 0EC0-0EC4 0EC6 0EC8-0ECD 0EDC-0EDD
0F00 0F18-0F19 0F35 0F37 0F39 0F3E-0F47 0F49-0F69 0F71-0F84 0F86-0F8B 0F90-0F95
0F97 0F99-0FAD 0FB1-0FB7 0FB9
10A0-10C5 10D0-10F6
3041-3093 309B-309C
30A1-30F6 30FB-30FC
3105-312C
4E00-9FA5
AC00-D7A3
00B5 00B7 02B0-02B8 02BB 02BD-02C1 02D0-02D1 02E0-02E4 037A 0559 093D 0B3D 1FBE
203F-2040 2102 2107 210A-2113 2115 2118-211D 2124 2126 2128 212A-2131 2133-2138
2160-2182 3005-3007 3021-3029
"""
C99_DIGITS = """
0660-0669 06F0-06F9 0966-096F 09E6-09EF 0A66-0A6F 0AE6-0AEF 0B66-0B6F 0BE7-0BEF
0C66-0C6F 0CE6-0CEF 0D66-0D6F 0E50-0E59 0ED0-0ED9 0F20-0F33
"""
# C++98 Annex E.
CXX98 = """
00C0-00D6 00D8-00F6 00F8-01F5 01FA-0217 0250-02A8 1E00-1E9A 1EA0-1EF9
0384 0388-038A 038C 038E-03A1 03A3-03CE 03D0-03D6 03DA 03DC 03DE 03E0 03E2-03F3
1F00-1F15 1F18-1F1D 1F20-1F45 1F48-1F4D 1F50-1F57 1F59 1F5B 1F5D 1F5F-1F7D
1F80-1FB4 1FB6-1FBC 1FC2-1FC4 1FC6-1FCC 1FD0-1FD3 1FD6-1FDB 1FE0-1FEC 1FF2-1FF4
1FF6-1FFC
0401-040D 040F-044F 0451-045C 045E-0481 0490-04C4 04C7-04C8 04CB-04CC 04D0-04EB
04EE-04F5 04F8-04F9
0531-0556 0561-0587
05D0-05EA 05F0-05F4
0621-063A 0640-0652 0670-06B7 06BA-06BE 06C0-06CE 06E5-06E7
0905-0939 0958-0962
0985-098C 098F-0990 0993-09A8 09AA-09B0 09B2 09B6-09B9 09DC-09DD 09DF-09E1
09F0-09F1
0A05-0A0A 0A0F-0A10 0A13-0A28 0A2A-0A30 0A32-0A33 0A35-0A36 0A38-0A39 0A59-0A5C
0A5E
0A85-0A8B 0A8D 0A8F-0A91 0A93-0AA8 0AAA-0AB0 0AB2-0AB3 0AB5-0AB9 0AE0
0B05-0B0C 0B0F-0B10 0B13-0B28 0B2A-0B30 0B32-0B33 0B36-0B39 0B5C-0B5D 0B5F-0B61
0B85-0B8A 0B8E-0B90 0B92-0B95 0B99-0B9A 0B9C 0B9E-0B9F 0BA3-0BA4 0BA8-0BAA
0BAE-0BB5 0BB7-0BB9
0C05-0C0C 0C0E-0C10 0C12-0C28 0C2A-0C33 0C35-0C39 0C60-0C61
0C85-0C8C 0C8E-0C90 0C92-0CA8 0CAA-0CB3 0CB5-0CB9 0CE0-0CE1
0D05-0D0C 0D0E-0D10 0D12-0D28 0D2A-0D39 0D60-0D61
0E01-0E30 0E32-0E33 0E40-0E46 0E4F-0E5B
0E81-0E82 0E84 0E87-0E88 0E8A 0E8D 0E94-0E97 0E99-0E9F 0EA1-0EA3 0EA5 0EA7
0EAA-0EAB 0EAD-0EB0 0EB2-0EB3 0EBD 0EC0-0EC4 0EC6
10A0-10C5 10D0-10F6
3041-3094 309B-309E
30A1-30FE
3105-312C
1100-1159 1161-11A2 11A8-11F9
F900-FA2D FB1F-FB36 FB38-FB3C FB3E FB40-FB41 FB42-FB44 FB46-FBB1 FBD3-FD3F
FD50-FD8F FD92-FDC7 FDF0-FDFB FE70-FE72 FE74 FE76-FEFC FF21-FF3A FF41-FF5A
FF66-FFBE FFC2-FFC7 FFCA-FFCF FFD2-FFD7 FFDA-FFDC 4E00-9FA5
"""
# C11 Annex D.
C11_ALLOWED = """
00A8 00AA 00AD 00AF 00B2-00B5 00B7-00BA 00BC-00BE 00C0-00D6 00D8-00F6 00F8-00FF
0100-167F 1681-180D 180F-1FFF 200B-200D 202A-202E 203F-2040 2054 2060-206F
2070-218F 2460-24FF 2776-2793 2C00-2DFF 2E80-2FFF 3004-3007 3021-302F 3031-303F
3040-D7FF F900-FD3D FD40-FDCF FDF0-FE44 FE47-FFFD
10000-1FFFD 20000-2FFFD 30000-3FFFD 40000-4FFFD 50000-5FFFD 60000-6FFFD
70000-7FFFD 80000-8FFFD 90000-9FFFD A0000-AFFFD B0000-BFFFD C0000-CFFFD
D0000-DFFFD E0000-EFFFD
"""
C11_NOT_START = "0300-036F 1DC0-1DFF 20D0-20FF FE20-FE2F"

# Names with a generated tail: the value marks the group, the pairs list
# the ranges of each group.
GENERATED = [
    ("HANGUL SYLLABLE ", [(0xAC00, 0xD7A3)]),
    ("CJK UNIFIED IDEOGRAPH-", [
        (0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0x20000, 0x2A6DF), (0x2A700, 0x2B739),
        (0x2B740, 0x2B81D), (0x2B820, 0x2CEA1), (0x2CEB0, 0x2EBE0), (0x2EBF0, 0x2EE5D),
        (0x30000, 0x3134A), (0x31350, 0x323AF)]),
    ("TANGUT IDEOGRAPH-", [(0x17000, 0x187F7), (0x18D00, 0x18D08)]),
    ("KHITAN SMALL SCRIPT CHARACTER-", [(0x18B00, 0x18CD5)]),
    ("NUSHU CHARACTER-", [(0x1B170, 0x1B2FB)]),
    ("CJK COMPATIBILITY IDEOGRAPH-", [(0xF900, 0xFA6D), (0xFA70, 0xFAD9),
                                      (0x2F800, 0x2FA1D)]),
]
MAX_NAME = 88

# The sizes the tables should have, and why the rules miss some of them.
STATED_RANGES = [("ucnranges rows", 2770)]
STATED_NAMES = [("uname2c_tree bytes", 210744), ("uname2c_dict bytes", 59920),
                ("uname2c_generated bytes", 6)]
NOT_MET_BECAUSE = {
    "ucnranges rows":
        "every stated row holds, and the annexes' lists with the XID and "
        "normalisation data of Unicode 15.0 and the XID changes of 15.1 give "
        "one row fewer, which no stated rule places",
    "uname2c_tree bytes":
        "the keys are spelled in the nodes, not kept in a dictionary of "
        "fragments; the lookups are the same",
    "uname2c_dict bytes": "there is no dictionary of fragments (as above)",
}


def code_set(text):
    out = set()
    for item in text.split():
        lo, _, hi = item.partition("-")
        out.update(range(int(lo, 16), int(hi or lo, 16) + 1))
    return out


def read_ranges(path, wanted):
    """{property: set of code points} for the properties in WANTED."""
    out = {w: set() for w in wanted}
    for lo, hi, key in property_rows(path):
        if key in out:
            out[key].update(range(lo, hi + 1))
    return out


def read_unicode_data(path):
    names, ccc, decomp = {}, {}, {}
    for lo, cp, fields in unicode_data_rows(path):
        for c in range(lo, cp + 1):
            ccc[c] = int(fields[3])
        if not fields[1].startswith("<"):
            names[cp] = fields[1]
        if fields[5] and not fields[5].startswith("<"):
            decomp[cp] = [int(x, 16) for x in fields[5].split()]
    return names, ccc, decomp


def full_decomposition(c, decomp):
    if c not in decomp:
        return [c]
    out = []
    for d in decomp[c]:
        out.extend(full_decomposition(d, decomp))
    return out


def ucn_ranges(ucd, ccc, decomp):
    core = read_ranges(ucd + "/DerivedCoreProperties.txt", ["XID_Start", "XID_Continue"])
    for lo, hi in XID_START_15_1:
        core["XID_Start"].update(range(lo, hi + 1))
    for lo, hi in XID_CONTINUE_15_1:
        core["XID_Continue"].update(range(lo, hi + 1))
    norm = read_ranges(ucd + "/DerivedNormalizationProps.txt",
                       ["NFC_QC;N", "NFC_QC;M", "NFKC_QC;N", "NFKC_QC;M"])
    c99_letters, c99_digits = code_set(C99_LETTERS), code_set(C99_DIGITS)
    cxx98 = code_set(CXX98)
    c11, c11_not_start = code_set(C11_ALLOWED), code_set(C11_NOT_START)
    c99 = c99_letters | c99_digits

    def flags(c):
        f = 0
        if c in c99_letters or c in c99_digits:
            f |= C99
        if c in c99_digits:
            f |= N99
        if c in cxx98:
            f |= CXX
        if c in c11:
            f |= C11
        if c in c11_not_start:
            f |= N11
        if c >= 0xA0 and c in core["XID_Continue"]:
            f |= CXX23
            if c not in core["XID_Start"]:
                f |= NXX23
        if not f:
            # Normalisation matters only for identifier characters.
            return NFC | NKC | CID
        if c not in norm["NFC_QC;N"]:
            f |= NFC | CID
        elif any(d not in c99 for d in decomp.get(c, [c])):
            # C99 identifiers cannot spell the decomposed form.
            f |= CID
        if c not in norm["NFKC_QC;N"] and c not in norm["NFC_QC;N"]:
            f |= NKC
        if c in norm["NFC_QC;M"]:
            f |= CTX
        return f

    rows = []
    for c in range(0x110000):
        value = (flags(c), ccc.get(c, 0))
        if rows and rows[-1][0] == value:
            rows[-1][1] = c
        else:
            rows.append([value, c])
    return rows, norm["NFC_QC;M"]


def composition_pairs(decomp, ucd, context):
    """(second, first, composite) for every primary composite whose second
    character may compose with what precedes it."""
    exclusions = read_ranges(ucd + "/DerivedNormalizationProps.txt",
                             ["Full_Composition_Exclusion"])["Full_Composition_Exclusion"]
    pairs = []
    for c, d in decomp.items():
        if len(d) == 2 and c not in exclusions and d[1] in context:
            pairs.append((d[1], d[0], c))
    return sorted(pairs)


# ---- the name tree ----

def leb128(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


class Node:
    def __init__(self):
        self.children = {}
        self.value = None


def build_trie(entries):
    root = Node()
    for name, value in entries:
        node = root
        for ch in name:
            node = node.children.setdefault(ch, Node())
        assert node.value is None, name
        node.value = value
    return root


def compress(node):
    """Sibling lists [(key, value, children)] of a radix tree."""
    out = []
    for ch in sorted(node.children):
        child = node.children[ch]
        key = ch
        while child.value is None and len(child.children) == 1 and len(key) < 63:
            (nxt, grandchild), = child.children.items()
            key += nxt
            child = grandchild
        out.append((key, child.value, compress(child)))
    return out


def serialize(siblings):
    """A sibling list followed by its children's lists, in order. A node:
    a byte with the key length (bits 0-5), a value flag (bit 6) and a
    last-sibling flag (bit 7); the key; with a value three bytes (bits 0-7,
    8-15, then 16-20 with bit 7 for children); with children a LEB128
    distance from the end of the number to the children's list."""
    blocks = [serialize(children) if children else b"" for _, _, children in siblings]
    sizes = [1] * len(siblings)
    while True:
        encoded = []
        for i, (key, value, children) in enumerate(siblings):
            flag = len(key) | (0x40 if value is not None else 0)
            flag |= 0x80 if i == len(siblings) - 1 else 0
            node = bytes([flag]) + key.encode("ascii")
            if value is not None:
                node += bytes([value & 0xFF, (value >> 8) & 0xFF,
                               (value >> 16) | (0x80 if children else 0)])
            if children:
                after = sum(len(e) for e in encoded)  # placeholder, fixed below
                node += leb128(0) * sizes[i]
            encoded.append(node)
        # Distances: rest of the sibling list, then the earlier children.
        final = []
        new_sizes = []
        for i, (key, value, children) in enumerate(siblings):
            head = encoded[i][:len(encoded[i]) - (sizes[i] if children else 0)]
            if children:
                distance = sum(len(e) for e in encoded[i + 1:]) + sum(
                    len(b) for b in blocks[:i])
                number = leb128(distance)
                new_sizes.append(len(number))
                final.append(head + number)
            else:
                new_sizes.append(sizes[i])
                final.append(head)
        if new_sizes == sizes:
            return b"".join(final) + b"".join(blocks)
        sizes = [max(a, b) for a, b in zip(sizes, new_sizes)]


def name_entries(ucd, names):
    entries = {}
    for cp, name in names.items():
        if any(name.startswith(prefix) for prefix, _ in GENERATED):
            continue
        entries[name] = cp
    for cp, name in NAMES_15_1.items():
        entries[name] = cp
    with open(ucd + "/NameAliases.txt", encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            cp, alias, kind = line.split(";")
            if kind in ("correction", "control", "alternate", "figment"):
                entries[alias] = int(cp, 16)
    for i, (prefix, _) in enumerate(GENERATED):
        entries[prefix] = 0xD800 + i
    assert max(len(n) for n in entries) <= MAX_NAME
    return sorted(entries.items())


def emit_bytes(name, data):
    """DATA as one string literal: printable bytes as they are, the rest as
    three-digit octal escapes (which never absorb a following digit)."""
    print("const unsigned char %s[%d + 1] =" % (name, len(data)))
    line = ""
    for b in data:
        if 0x20 <= b < 0x7F and chr(b) not in "\\\"?":
            piece = chr(b)
        else:
            piece = "\\%03o" % b
        if len(line) + len(piece) > 84:
            print('    "%s"' % line)
            line = ""
        line += piece
    print('    "%s";' % line)


def generated_starts_and_pairs():
    starts, pairs_flat = [], []
    for _, ranges in GENERATED:
        starts.append(len(pairs_flat))
        for lo, hi in ranges:
            pairs_flat += [lo, hi]
        pairs_flat.append(0)
    return starts, pairs_flat


def main():
    ucd, which = sys.argv[1], sys.argv[2]
    names, ccc, decomp = read_unicode_data(ucd + "/UnicodeData.txt")
    notes = []
    if which in ("ranges", "report"):
        rows, context = ucn_ranges(ucd, ccc, decomp)
        notes += check(STATED_RANGES, NOT_MET_BECAUSE, {"ucnranges rows": len(rows)})
    if which in ("names", "report"):
        tree = serialize(compress(build_trie(name_entries(ucd, names))))
        starts, pairs_flat = generated_starts_and_pairs()
        notes += check(STATED_NAMES, NOT_MET_BECAUSE,
                       {"uname2c_tree bytes": len(tree), "uname2c_dict bytes": 0,
                        "uname2c_generated bytes": len(starts)})
    if which == "report":
        write_report("Identifier and name tables: stated sizes not met", notes)
        return
    print("// Generated by gen_ucn_tables.py from the Unicode character database")
    print("// and the standards' identifier lists; regenerate rather than edit.")
    print("// clang-format off")
    if which == "ranges":
        pairs = composition_pairs(decomp, ucd, context)
        missing = [c for c in context if not any(p[0] == c for p in pairs)]
        assert all(0x1161 <= c <= 0x1175 or 0x11A8 <= c <= 0x11C2 for c in missing), missing
        print("static const ucnrange ucnranges[%d] = {" % len(rows))
        for (f, combine), end in rows:
            print("    {0x%03x, %d, 0x%x}," % (f, combine, end))
        print("};")
        print("// (second, first, composite), sorted; every character that may")
        print("// compose with the one before has a row, except the Hangul jamo.")
        print("static const composition_pair composition_pairs[%d] = {" % len(pairs))
        for second, first, composite in pairs:
            print("    {0x%x, 0x%x, 0x%x}," % (second, first, composite))
        print("};")
    else:
        emit_bytes("uname2c_tree", tree)
        print("static const unsigned char uname2c_generated[%d] = {%s};" %
              (len(starts), ", ".join(str(s) for s in starts)))
        print("static const cppchar_t uname2c_pairs[%d] = {" % len(pairs_flat))
        for i in range(0, len(pairs_flat), 8):
            print("    " + ", ".join("0x%x" % p for p in pairs_flat[i:i + 8]) + ",")
        print("};")
    print("// clang-format on")


main()

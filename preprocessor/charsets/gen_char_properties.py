#!/usr/bin/env python3
"""Writes the display-width, combining-character and printable range tables.

Reads UnicodeData.txt, EastAsianWidth.txt, PropList.txt and DerivedAge.txt
(Debian's unicode-data, 15.0) and adds the few characters of Unicode 15.1 by
hand, so that the widths reach 15.1. The combining and printable tables keep
to the characters of Unicode 12.1, as those two queries always have.
Usage: gen_char_properties.py UCD_DIR > char_properties_tables.inc
       gen_char_properties.py UCD_DIR report (the stated sizes not met)
"""
import sys

from stated_counts import check, write_report
from unicode_data import unicode_data_rows

# Unicode 15.1 added only wide ideographic characters.
WIDE_15_1 = [(0x2FFC, 0x2FFF), (0x31EF, 0x31EF), (0x2EBF0, 0x2EE5D)]

WIDTH_LAST = 0xE01EF
COMBINING_LAST = 0x10FFFE
PRINTABLE_LAST = 0x10FFFE
CLASS_AGE = (12, 1)

# Letters, marks, numbers, punctuation, symbols and the space separators.
PRINTABLE_CATEGORIES = ("L", "M", "N", "P", "S", "Zs")

# The sizes the tables should have, and why the rules miss some of them.
STATED = [
    ("width ranges", 957),
    ("width ranges of width 0", 355),
    ("width ranges of width 1", 475),
    ("width ranges of width 2", 127),
    ("combining ranges", 357),
    ("printable ranges", 1335),
]
NOT_MET_BECAUSE = {
    "width ranges of width 0":
        "every stated row holds and no stated rule turns two wide ranges into "
        "zero-width ones; zero widths for the medial vowels and final consonants "
        "of U+D7B0-U+D7FB, as for U+1160-U+11FF, give 355 but 961 ranges in all",
    "width ranges of width 2": "the same two ranges",
}


def read_unicode_data(path):
    category, ccc = {}, {}
    for lo, hi, fields in unicode_data_rows(path):
        for c in range(lo, hi + 1):
            category[c] = fields[2]
            ccc[c] = int(fields[3])
    return category, ccc


def read_east_asian_width(path):
    eaw = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            span, value = (s.strip() for s in line.split(";"))
            lo, _, hi = span.partition("..")
            for c in range(int(lo, 16), int(hi or lo, 16) + 1):
                eaw[c] = value
    return eaw


def read_property(path, name):
    cps = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            span, value = (s.strip() for s in line.split(";"))
            if value == name:
                lo, _, hi = span.partition("..")
                cps.update(range(int(lo, 16), int(hi or lo, 16) + 1))
    return cps


def read_ages(path):
    age = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            span, value = (s.strip() for s in line.split(";"))
            version = tuple(int(x) for x in value.split("."))
            lo, _, hi = span.partition("..")
            for c in range(int(lo, 16), int(hi or lo, 16) + 1):
                age[c] = version
    return age


def ranges(values, last):
    """Run-length ranges [(end, value)] over code points 0..last."""
    out = []
    for cp in range(last + 1):
        v = values(cp)
        if out and out[-1][1] == v:
            out[-1][0] = cp
        else:
            out.append([cp, v])
    return out


def emit(name_ends, name_values, table):
    print("static const cppchar_t %s[] = {" % name_ends)
    for i in range(0, len(table), 8):
        print("    " + ", ".join("0x%x" % e for e, _ in table[i:i + 8]) + ",")
    print("};")
    print("static const unsigned char %s[] = {" % name_values)
    for i in range(0, len(table), 24):
        print("    " + ", ".join(str(v) for _, v in table[i:i + 24]) + ",")
    print("};")


def main():
    ucd = sys.argv[1]
    category, ccc = read_unicode_data(ucd + "/UnicodeData.txt")
    eaw = read_east_asian_width(ucd + "/EastAsianWidth.txt")
    # Format characters that print a visible sign over what follows.
    visible_format = read_property(ucd + "/PropList.txt", "Prepended_Concatenation_Mark")
    for lo, hi in WIDE_15_1:
        for c in range(lo, hi + 1):
            category[c] = "Lo"
            ccc[c] = 0
            eaw[c] = "W"

    def width(cp):
        if cp < 0x300:
            return 1
        cat = category.get(cp)
        if (cat in ("Mn", "Me", "Cf") and cp not in visible_format) or 0x1160 <= cp <= 0x11FF:
            return 0
        if cat is not None and eaw.get(cp) in ("W", "F"):
            return 2
        return 1

    age = read_ages(ucd + "/DerivedAge.txt")

    def old_enough(cp):
        return cp in age and age[cp] <= CLASS_AGE

    def combining(cp):
        return 1 if old_enough(cp) and ccc.get(cp, 0) else 0

    def printable(cp):
        cat = category.get(cp, "Cn")
        return 1 if old_enough(cp) and cat.startswith(PRINTABLE_CATEGORIES) else 0

    widths = ranges(width, WIDTH_LAST)
    combining_table = ranges(combining, COMBINING_LAST)
    printable_table = ranges(printable, PRINTABLE_LAST)
    got = {
        "width ranges": len(widths),
        "combining ranges": len(combining_table),
        "printable ranges": len(printable_table),
    }
    for w in range(3):
        got["width ranges of width %d" % w] = sum(1 for _, v in widths if v == w)
    notes = check(STATED, NOT_MET_BECAUSE, got)
    if sys.argv[2:] == ["report"]:
        write_report("Character property tables: stated sizes not met", notes)
        return
    print("// Generated by gen_char_properties.py from the Unicode character")
    print("// database; regenerate rather than edit.")
    emit("wcwidth_range_ends", "wcwidth_widths", widths)
    emit("combining_range_ends", "is_combining", combining_table)
    emit("printable_range_ends", "is_printable", printable_table)


main()

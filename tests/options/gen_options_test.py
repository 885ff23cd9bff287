#!/usr/bin/env python3
"""The option generator refuses bad definitions and writes nothing for them.

Usage: gen_options_test.py PATH/TO/gen_options.py
"""

import os
import subprocess
import sys
import tempfile

GOOD = """\
language C
language Fortran
enum color Error("unknown colour %qs")
  value never 0
  value always 1
var counter int 0
expect rows 4
option --help Driver
option -Wall C Var(opt_Wall)
option -fcolor= Joined Var(opt_color) Enum(color)
option -w C Alias(-Wall)
"""

# (name, definitions, text the error must contain, line of the error or None)
BAD = [
    ("unsorted", GOOD.replace("option --help Driver\n", "").replace(
        "option -w C", "option --help Driver\noption -w C"), "unsorted option --help", 10),
    ("duplicate", GOOD + "option -w C\n", "duplicate option -w", 12),
    ("dangling alias", GOOD.replace("Alias(-Wall)", "Alias(-Wnone)"),
     "names no option: -Wnone", 11),
    ("alias of an alias", GOOD + "option -x Alias(-w)\n", "itself an alias", 12),
    ("alias with a variable", GOOD.replace("Alias(-Wall)", "Alias(-Wall) Var(v)"),
     "has no variable of its own", 11),
    ("unknown attribute", GOOD.replace("option -Wall C", "option -Wall C Colour"),
     "unknown option attribute Colour", 9),
    ("unknown keyword", GOOD + "flag -x\n", "unknown keyword flag", 12),
    ("unterminated string", GOOD.replace('Error("unknown colour %qs")', 'Error("oops'),
     "unterminated string", 3),
    ("unclosed parenthesis", GOOD.replace("Alias(-Wall)", "Alias(-Wall"), "unclosed", 11),
    ("unknown enumeration", GOOD.replace("Enum(color)", "Enum(colour)"),
     "unknown enumeration colour", 10),
    ("count", GOOD.replace("expect rows 4", "expect rows 5"),
     "rows: the table has 4, expected 5", 7),
    ("cancel chain", GOOD.replace("option -Wall C", "option -Wall C Negative(--help)"),
     "ends without a cycle", 9),
    ("dangling negative", GOOD.replace("option -Wall C", "option -Wall C Negative(-q)"),
     "names no option: -q", 9),
    ("param rules", GOOD + "option --param=x= Joined\n", "Params, Joined and RejectNegative", 12),
    ("shared variable types", GOOD.replace("option -w C Alias(-Wall)",
     "option -w C Var(opt_Wall) String Separate"), "not its type", 11),
    ("ignored alias with arguments", GOOD + "option -x Ignore Alias(-Wall)\n",
     "two alias attributes", 12),
    ("implied option without variable",
     GOOD + "implies common -Wall --help\n", "needs a variable", 12),
    ("common implication of a row that is not Common",
     GOOD + "implies common -Wall -Wall\n", "not Common", 12),
    ("implication of the wrong language",
     GOOD + "implies Fortran -Wall -Wall\n", "not a Fortran option", 12),
    ("bad URL", GOOD.replace("option --help Driver", 'option --help Driver Url("x")'),
     "is not manual/Page.html#index-anchor", 8),
    ("bad integer", GOOD.replace("var counter int 0", "var counter int zero"),
     "not an integer", 6),
    # A second value of a one-value attribute would silently replace the first.
    ("class given twice", GOOD.replace("option --help Driver", "option --help Driver Driver"),
     "Driver given twice", 8),
    ("range given twice", GOOD.replace("Var(opt_Wall)", "Var(opt_Wall) Range(0, 1) Range(0, 2)"),
     "Range given twice", 9),
    ("URL given twice", GOOD.replace(
        "option --help Driver",
        'option --help Driver Url("tolvar/A.html#index-help") Url("tolvar/B.html#index-help")'),
     "Url given twice", 8),
    ("enumeration message given twice", GOOD.replace(
        'Error("unknown colour %qs")', 'Error("unknown colour %qs") Error("bad %qs")'),
     "Error given twice", 3),
    ("enumeration value outside 32 bits", GOOD.replace("value always 1", "value always 4294967296"),
     "outside 32 bits", 5),
    ("not UTF-8", GOOD.encode() + b"# \xff\n", "not UTF-8", None),
]


def run(gen, text, tmp, name):
    path = os.path.join(tmp, name.replace(" ", "_") + ".def")
    out = os.path.join(tmp, name.replace(" ", "_") + ".out")
    with open(path, "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode())
    p = subprocess.run([sys.executable, gen, path, out], capture_output=True, text=True)
    return p, path, out


def main():
    gen = sys.argv[1]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        p, _, out = run(gen, GOOD, tmp, "good")
        files = sorted(os.listdir(out)) if os.path.isdir(out) else []
        if p.returncode == 0 and "option_tables.cc" in files:
            passed += 1
        else:
            failed += 1
            print("FAIL good input: exit %d\n%s" % (p.returncode, p.stderr))
        for name, text, message, line in BAD:
            p, path, out = run(gen, text, tmp, name)
            # An error of the whole file has no line.
            where = "%s:%d: error: " % (path, line) if line else "%s: error: " % path
            ok = (p.returncode != 0 and where in p.stderr and message in p.stderr
                  and not os.path.exists(out))
            if ok:
                passed += 1
            else:
                failed += 1
                print("FAIL %s: exit %d, wanted %r%s\n%s" % (
                    name, p.returncode, where, message, p.stderr))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

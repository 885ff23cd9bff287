"""Checks the sizes of a generated table against the figures stated for it.

A figure the rules miss needs a recorded reason, which the report repeats;
a figure missed without one, or a reason kept for a figure that is now
met, stops the generator.
"""
import sys


def check(stated, reasons, got):
    """Report lines for the figures in STATED ([(name, figure)]) that GOT
    ({name: count}) misses, each with its reason from REASONS."""
    notes, errors = [], []
    for name, want in stated:
        have = got[name]
        if have == want:
            if name in reasons:
                errors.append("%s: %d as stated, but a reason for missing it is kept"
                              % (name, have))
        elif name in reasons:
            notes.append("%s: %d by the rules, %d by the stated count; %s"
                         % (name, have, want, reasons[name]))
        else:
            errors.append("%s: %d by the rules, %d by the stated count, and no reason"
                          % (name, have, want))
    if errors:
        for e in errors:
            sys.stderr.write("%s: error: %s\n" % (sys.argv[0], e))
        sys.exit(1)
    return notes


def write_report(title, notes):
    print(title)
    for n in notes:
        print("  " + n)

"""The Unicode generators' check of their tables' sizes: a size missed with
a recorded reason is reported, one missed without a reason or a reason kept
for a size that is met stops the generator."""
import io
import sys
import contextlib

sys.path.insert(0, sys.argv[1])
from stated_counts import check  # noqa: E402

STATED = [("rows", 10), ("bytes", 20)]


def run(reasons, got):
    err = io.StringIO()
    with contextlib.redirect_stderr(err):
        try:
            return check(STATED, reasons, got), None
        except SystemExit as e:
            return None, (e.code, err.getvalue())


failures = []
cases = [
    # (reasons, got, notes wanted or None when it must stop, text in the error)
    ({}, {"rows": 10, "bytes": 20}, [], None),
    ({"rows": "why"}, {"rows": 9, "bytes": 20},
     ["rows: 9 by the rules, 10 by the stated count; why"], None),
    ({}, {"rows": 9, "bytes": 20}, None, "rows: 9 by the rules, 10 by the stated count, and no reason"),
    ({"bytes": "stale"}, {"rows": 10, "bytes": 20}, None, "bytes: 20 as stated"),
]
for reasons, got, want, error in cases:
    notes, stopped = run(reasons, got)
    if want is not None and notes != want:
        failures.append("%r %r: notes %r, wanted %r" % (reasons, got, notes, want))
    if error is not None and (stopped is None or stopped[0] != 1 or error not in stopped[1]):
        failures.append("%r %r: wanted a stop with %r, got %r" % (reasons, got, error, stopped))
for f in failures:
    print(f)
sys.exit(1 if failures else 0)

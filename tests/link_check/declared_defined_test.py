#!/usr/bin/env python3
"""The declared-but-undefined check on a fixture library: it must report
exactly the declarations marked missing and the stale hook, and pass once
the fixture's headers are left out.

    declared_defined_test.py CHECKER NM FIXTURE_DIR FIXTURE_ARCHIVE CLIENT_ARCHIVE
"""
import subprocess
import sys

checker, nm, fixture_dir, archive, client_archive = sys.argv[1:6]


def run(*library_args):
    result = subprocess.run(
        [sys.executable, checker, "--nm", nm, "--extern",
         f"{fixture_dir}/fixture_externs.txt", "--library", "fixture", archive,
         *library_args, "--library", "fixture_client", client_archive],
        capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines(), result.stderr


failures = []


def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


code, lines, err = run(f"{fixture_dir}/fixture.h")
expect("exit status with faults", code, 1)
expect("standard error", err, "")
# "fixture: HEADER:LINE: NAME (MANGLED) is declared but not defined in LIB (...)"
reported = sorted(
    (line.split(": ")[2].split(" (")[0], line.split(" not defined in ")[1].split(" ")[0])
    for line in lines if " is declared but not defined in " in line)
expect("declarations reported", reported, sorted([
    ("missing_function", "fixture"),
    ("missing_variable", "fixture"),
    ("missing_c_function", "fixture"),
    ("fixture::widget::widget", "fixture"),
    ("fixture::widget::missing_method", "fixture"),
    ("fixture::widget::missing_static_method", "fixture"),
    ("fixture::widget::missing_member", "fixture"),
    ("hook_no_client_defines", "fixture_client"),
]))
# The constructor reported is the one taking a size.
with open(f"{fixture_dir}/fixture.h") as header:
    ctor_line = next(number for number, text in enumerate(header, 1)
                     if "widget(int missing_size)" in text)
expect("constructor reported", [l for l in lines if "widget::widget" in l and
                                 f"fixture.h:{ctor_line}:" not in l], [])
stale = [l for l in lines if "stale_hook" in l]
expect("stale hook reported", len(stale) == 1 and "declares no stale_hook" in stale[0],
       True)
expect("nothing else reported", len(lines), len(reported) + len(stale))

# A directory stands for the headers in it: the same faults.
code, dir_lines, err = run(fixture_dir)
expect("exit status for the directory", code, 1)
expect("directory gives the same report", sorted(dir_lines), sorted(lines))

# Without headers there is nothing to look for, and the hooks of a library
# without headers are not called stale.
code, lines, err = run()
expect("exit status without headers", (code, lines, err), (0, [], ""))

for f in failures:
    print(f)
sys.exit(1 if failures else 0)

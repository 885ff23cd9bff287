"""Scratch files of a Python test in a directory of the process's own under
$TMPDIR (else /tmp), gone with the process however it ends, as
tests/support/watched_dir.h does for the C++ tests.

A killed process runs no exit hook (ctest ends a test past its time limit
with SIGKILL to the test and to every process below it), so an orphaned
watchdog in a session of its own waits on a pipe whose only writer is this
process and removes the directory at end of file. An exit removes the
directory when empty and keeps it otherwise, so that what a test left
behind still shows.
"""

import atexit
import os
import tempfile

KEEP = b"k"  # written before an exit that keeps the directory


def use():
    """Makes the directory, the one tempfile makes everything in from now on."""
    path = tempfile.mkdtemp(prefix="tolvar-run-", dir=os.environ.get("TMPDIR") or "/tmp")
    os.chmod(path, 0o755)
    # Not inherited by the programs the test runs.
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            if os.fork() != 0:
                os._exit(0)
            # Nobody reading the test's output or its pipes waits for us.
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            os.closerange(3, read_end)
            os.closerange(read_end + 1, os.sysconf("SC_OPEN_MAX"))
            if os.read(read_end, 1) != KEEP:
                os.execv("/bin/rm", ["rm", "-rf", "--", path])
        finally:
            os._exit(0)
    os.close(read_end)
    os.waitpid(pid, 0)
    owner = os.getpid()

    def leave():
        if os.getpid() != owner:
            return
        try:
            os.rmdir(path)
        except FileNotFoundError:
            pass
        except OSError:
            os.write(write_end, KEEP)

    atexit.register(leave)
    tempfile.tempdir = path
    return path

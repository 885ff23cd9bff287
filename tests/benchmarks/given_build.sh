#!/usr/bin/env bash
# A benchmark script measures the build it is given and never changes it:
# given a build without its program, it names the missing target and
# fails, without running cmake or ninja (stand-ins on PATH record a call).
# Usage: given_build.sh SCRIPT TARGET
set -u
script=$1
target=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/given_build.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A killed test runs no trap: a watchdog of its own session, orphaned at
# once, removes $work when the pipe this script and its children hold is
# closed, however they end.
exec {watch}> >(setsid -f sh -c 'cat >/dev/null; rm -rf -- "$0"' "$work" >/dev/null 2>&1)
mkdir "$work/bin" "$work/build"
for tool in cmake ninja; do
  printf '#!/bin/sh\necho "$0 $*" >>"%s/called"\nexit 1\n' "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
PATH="$work/bin:$PATH" "$script" "$work/build" >"$work/out" 2>"$work/err"
status=$?
fail=0
if [[ -e $work/called ]]; then
  echo "$script ran: $(cat "$work/called")"
  fail=1
fi
if [[ $status -eq 0 ]]; then
  echo "$script succeeded without $target"
  fail=1
fi
if ! grep -q "build the target $target first" "$work/err"; then
  echo "$script did not name the target $target; its errors:"
  cat "$work/err"
  fail=1
fi
exit $fail

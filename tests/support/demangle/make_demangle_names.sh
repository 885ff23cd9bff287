#!/usr/bin/env bash
# Rebuilds demangle_names.txt, the corpus of the demangler's differential
# test: the names of objects compiled here from demangle_names_src (at -O0
# and -O2, for clone suffixes) and a sample of the exported names of a few
# shared libraries of this machine. Run by hand; the test reads the file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for src in "$here"/demangle_names_src/*.cc; do
  base=$(basename "$src" .cc)
  clang++ -std=c++20 -O0 -c "$src" -o "$work/$base.o"
  clang++ -std=c++20 -O2 -c "$src" -o "$work/$base-O2.o"
done
lib=/usr/lib/x86_64-linux-gnu
python3 - "$work" "$here/demangle_names.txt" "$lib" <<'PY'
import glob, subprocess, sys
work, out, lib = sys.argv[1:]
def names(args):
    text = subprocess.run(["llvm-nm"] + args, capture_output=True, text=True).stdout
    found = set()
    for line in text.splitlines():
        if line.split():
            name = line.split()[-1].split("@")[0]  # drop symbol versions
            if name.startswith(("_Z", "_GLOBAL_")):
                found.add(name)
    return sorted(found)
def sample(items, n):
    step = max(1, len(items) / n)
    return [items[int(i * step)] for i in range(min(n, len(items)))]
exported = ["-D", "--defined-only"]
corpus = set(names(glob.glob(work + "/*.o")))
corpus |= set(sample(names(exported + [lib + "/libstdc++.so.6"]), 1500))
corpus |= set(names(exported + glob.glob(lib + "/libboost_regex.so.*")[:1]))
corpus |= set(sample(names(exported + glob.glob(lib + "/libLLVM-14.so.1")), 900))
with open(out, "w") as f:
    f.write("".join(n + "\n" for n in sorted(corpus) if len(n) <= 1024))
PY
wc -l "$here/demangle_names.txt"

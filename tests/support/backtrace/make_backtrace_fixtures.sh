#!/usr/bin/env bash
# Builds the backtrace reader's fixtures into a folder: arm64 Mach-O
# images with their debug-symbol bundles (executable, dylib, universal
# files, a bundle of another link) and the DWARF sections of ELF links in
# DWARF 2, 4, 5 and 64-bit DWARF 5.
# Usage: make_backtrace_fixtures.sh OUTPUT_DIR SOURCE_DIR
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd)
src=$2
llvm=/usr/lib/llvm-14/bin
mkdir -p "$out"
cd "$out"

common=(-g -O1 -fno-exceptions -fdebug-prefix-map="$src"=/fixtures)
macho() { # ARCH OUTPUT.o SOURCE [flags...]
  local arch=$1 obj=$2 source=$3
  shift 3
  local compiler=clang
  [[ $source == *.cpp ]] && compiler=clang++ && set -- -nostdinc++ "$@"
  "$compiler" -target "$arch-apple-macos11" "${common[@]}" "$@" -c "$src/$source" -o "$obj"
}
link() { # ARCH OUTPUT objects... [flags...]
  local arch=$1 output=$2
  shift 2
  "$llvm/ld64.lld" -arch "$arch" -platform_version macos 11.0 11.0 -o "$output" "$@"
}
bundle() { # IMAGE BUNDLE-NAME: the bundle of IMAGE, named for another image
  local dir="$2.dSYM/Contents/Resources/DWARF"
  rm -rf "$2.dSYM" "$1.tmp.dSYM"
  dsymutil "$1" -o "$1.tmp.dSYM"
  mkdir -p "$dir"
  cp "$1.tmp.dSYM/Contents/Resources/DWARF/$(basename "$1")" "$dir/$2"
  rm -rf "$1.tmp.dSYM"
}

macho arm64 chain.o chain.cpp
macho arm64 locals.o locals.c
link arm64 prog chain.o locals.o -e _main
bundle prog prog

macho arm64 lib.o lib.cpp
link arm64 libdemo.dylib lib.o -dylib -install_name @rpath/libdemo.dylib
bundle libdemo.dylib libdemo.dylib

# A universal file with an x86-64 and an arm64 slice, and one without arm64.
macho x86_64 chain_x86.o chain.cpp
macho x86_64 locals_x86.o locals.c
link x86_64 prog_x86 chain_x86.o locals_x86.o -e _main
"$llvm/llvm-lipo" -create prog_x86 prog -output fat
bundle prog fat
"$llvm/llvm-lipo" -create prog_x86 -output fat_x86

# The image with the bundle of another link, and one without any bundle.
macho arm64 chain_other.o chain.cpp -DOTHER_LINK
link arm64 other chain_other.o locals.o -e _main
cp prog mismatch
bundle other mismatch
cp prog nobundle

# DWARF sections of ELF links, one set per DWARF flavour (5t: DWARF 5 with
# type units in the info section).
for flavour in 2 4 5 5t 64; do
  case $flavour in
    64) flags=(-gdwarf-5 -gdwarf64) ;;
    5t) flags=(-gdwarf-5 -fdebug-types-section) ;;
    *) flags=(-gdwarf-$flavour) ;;
  esac
  # Relative source names under a fixed compilation directory.
  objects=()
  for unit in dwarf_a.c dwarf_b.c dwarf_c.cpp; do
    object="$out/dw$flavour-${unit%.*}.o"
    (cd "$src" && clang -target x86_64-linux-gnu -O1 -ffreestanding -fno-pic -nostdinc++ \
      -fno-exceptions -fno-rtti -ffunction-sections "${flags[@]}" \
      -fdebug-compilation-dir=/fixtures -c "$unit" -o "$object")
    objects+=("$object")
  done
  "$llvm/ld.lld" -e main -o "dw$flavour.elf" "${objects[@]}"
  for section in info line abbrev ranges str addr str_offsets line_str rnglists; do
    rm -f "dw$flavour.$section"
    if "$llvm/llvm-objdump" -h "dw$flavour.elf" | grep -q " \.debug_$section "; then
      "$llvm/llvm-objcopy" --dump-section ".debug_$section=dw$flavour.$section" \
        "dw$flavour.elf" "dw$flavour.tmp"
      rm -f "dw$flavour.tmp"
    fi
  done
done
touch stamp

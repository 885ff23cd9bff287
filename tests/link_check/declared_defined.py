#!/usr/bin/env python3
"""Checks that every function and variable a library's headers declare is
defined where a program linking the library will look for it.

    declared_defined.py --nm LLVM_NM [--extern FILE] [-I DIR]...
        --library NAME ARCHIVE [HEADER...] ...

Each --library names a static archive and the headers it publishes (a
directory stands for the headers in it). Every
declaration in those headers with external linkage and no body in sight
(functions, member functions, constructors, destructors, extern and static
member variables) must be defined in the archive, found by its mangled
name among the archive's defined symbols. Hooks that a library declares
for its clients to define are listed in the --extern file, one per line:

    LIBRARY QUALIFIED-NAME DEFINING-LIBRARY...

and must then be defined in each of those libraries instead. A listed hook
that no header declares is reported too, so the list cannot go stale.
Prints one line per fault and exits 1 when there is any.
"""
import argparse
import glob
import os
import re
import subprocess
import sys

import clang.cindex as ci

FUNCTION_KINDS = {
    ci.CursorKind.FUNCTION_DECL,
    ci.CursorKind.CXX_METHOD,
    ci.CursorKind.CONSTRUCTOR,
    ci.CursorKind.DESTRUCTOR,
    ci.CursorKind.CONVERSION_FUNCTION,
}
# Scopes whose members are declared once for all: class templates and
# their members are instantiated where used, so they are not looked for.
SCOPE_KINDS = {
    ci.CursorKind.NAMESPACE,
    ci.CursorKind.STRUCT_DECL,
    ci.CursorKind.CLASS_DECL,
    ci.CursorKind.UNION_DECL,
    ci.CursorKind.LINKAGE_SPEC,
    ci.CursorKind.UNEXPOSED_DECL,
}


def defined_symbols(nm, archive):
    out = subprocess.run([nm, "--defined-only", "--format=just-symbols", archive],
                         check=True, capture_output=True, text=True).stdout
    return {line for line in out.splitlines() if line and not line.endswith(":")}


def qualified_name(cursor):
    parts = []
    c = cursor
    while c is not None and c.kind != ci.CursorKind.TRANSLATION_UNIT:
        if c.kind != ci.CursorKind.LINKAGE_SPEC and c.spelling:
            parts.append(c.spelling)
        c = c.semantic_parent
    return "::".join(reversed(parts))


def is_function_inlined(cursor):
    return bool(ci.conf.lib.clang_Cursor_isFunctionInlined(cursor))


def wants_definition(cursor):
    """True when the declaration needs a definition in some archive."""
    if cursor.linkage != ci.LinkageKind.EXTERNAL:
        return False
    if cursor.semantic_parent.kind in TEMPLATE_KINDS:
        return False
    # A body or initialiser anywhere in the headers (in-class, inline or
    # constexpr) satisfies every caller.
    if cursor.get_definition() is not None:
        return False
    if cursor.kind in FUNCTION_KINDS:
        if cursor.is_pure_virtual_method() or cursor.is_default_method():
            return False
        if is_function_inlined(cursor):
            return False
        # Deleted functions have no body and never will.
        tokens = [t.spelling for t in cursor.get_tokens()]
        if tokens[-2:] == ["=", "delete"] or tokens[-3:-1] == ["=", "delete"]:
            return False
        return True
    if cursor.kind == ci.CursorKind.VAR_DECL:
        tokens = [t.spelling for t in cursor.get_tokens()]
        if "constexpr" in tokens or "inline" in tokens:
            return False
        # A constant initialised in its class is used by value.
        return not (cursor.semantic_parent.kind in SCOPE_KINDS - {ci.CursorKind.NAMESPACE}
                    and "=" in tokens)
    return False


def declarations(cursor, headers, found):
    """Collects (cursor, header) for the declarations in HEADERS."""
    for child in cursor.get_children():
        location = child.location.file
        if location is None or os.path.realpath(location.name) not in headers:
            # Namespaces reopen across files: look inside in any case.
            if child.kind in (ci.CursorKind.NAMESPACE, ci.CursorKind.LINKAGE_SPEC,
                              ci.CursorKind.UNEXPOSED_DECL):
                declarations(child, headers, found)
            continue
        if child.kind in SCOPE_KINDS:
            declarations(child, headers, found)
        elif child.kind in FUNCTION_KINDS or child.kind == ci.CursorKind.VAR_DECL:
            if wants_definition(child):
                found.append(child)


TEMPLATE_KINDS = {
    ci.CursorKind.CLASS_TEMPLATE,
    ci.CursorKind.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION,
}


# The complete-object, base-object and allocating forms of a constructor
# or destructor are emitted as the compiler sees fit: any one will do.
CTOR_DTOR = re.compile(r"(C[123]|D[012])(?=E|I|B)")


def acceptable_names(cursor):
    name = cursor.mangled_name
    if cursor.kind in (ci.CursorKind.CONSTRUCTOR, ci.CursorKind.DESTRUCTOR):
        matches = list(CTOR_DTOR.finditer(name))
        if matches:
            m = matches[-1]
            forms = ["C1", "C2", "C3"] if m.group(1)[0] == "C" else ["D0", "D1", "D2"]
            return {name[:m.start()] + f + name[m.end():] for f in forms}
    return {name}


def expand_headers(paths):
    headers = []
    for path in paths:
        if os.path.isdir(path):
            headers += sorted(glob.glob(os.path.join(path, "*.h")))
        else:
            headers.append(path)
    return [os.path.realpath(h) for h in headers]


def read_externs(path):
    externs = {}
    if not path:
        return externs
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) < 3:
                sys.exit(f"{path}:{number}: want LIBRARY NAME DEFINING-LIBRARY...")
            externs[(words[0], words[1])] = (words[2:], f"{path}:{number}")
    return externs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--extern")
    parser.add_argument("-I", dest="includes", action="append", default=[])
    parser.add_argument("--library", nargs="+", action="append", required=True,
                        metavar="NAME ARCHIVE [HEADER]")
    args = parser.parse_args()

    externs = read_externs(args.extern)
    archives = {}
    for spec in args.library:
        if len(spec) < 2:
            sys.exit("--library wants a name and an archive")
        archives[spec[0]] = spec[1]
    symbols = {name: defined_symbols(args.nm, path) for name, path in archives.items()}
    for library, _ in externs:
        if library not in archives:
            sys.exit(f"{externs[(library, _)][1]}: no library {library}")
    for definers, where in externs.values():
        for d in definers:
            if d not in archives:
                sys.exit(f"{where}: no library {d}")

    faults = []
    used_externs = set()
    index = ci.Index.create()
    for spec in args.library:
        name, headers = spec[0], expand_headers(spec[2:])
        if not headers:
            continue
        source = "".join(f'#include "{h}"\n' for h in headers)
        tu = index.parse("all_headers.cc", unsaved_files=[("all_headers.cc", source)],
                         args=["-x", "c++", "-std=c++17"] +
                         [f"-I{d}" for d in args.includes],
                         )
        errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        if errors:
            for d in errors:
                faults.append(f"{name}: {d}")
            continue
        found = []
        declarations(tu.cursor, set(headers), found)
        seen = set()
        for cursor in found:
            key = cursor.mangled_name
            if key in seen:
                continue
            seen.add(key)
            qualified = qualified_name(cursor)
            extern = externs.get((name, qualified))
            if extern:
                used_externs.add((name, qualified))
                definers = extern[0]
            else:
                definers = [name]
            forms = acceptable_names(cursor)
            place = f"{cursor.location.file.name}:{cursor.location.line}"
            for d in definers:
                if not forms & symbols[d]:
                    faults.append(f"{name}: {place}: {qualified} ({key}) is declared "
                                  f"but not defined in {d} ({archives[d]})")
    for key, (_, where) in externs.items():
        if key not in used_externs and any(spec[0] == key[0] and len(spec) > 2
                                           for spec in args.library):
            faults.append(f"{where}: {key[0]} declares no {key[1]} that needs a definition")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Turns builtin_specs.def into driver/builtin_specs.{h,cc}.

Usage: gen_builtin_specs.py DEF OUTDIR. Any malformed line, an unknown
record, a duplicate variable or a count that differs from its "expect"
line stops the build with a message naming the line.
"""
import os
import re
import sys

KINDS = ("spec", "extra", "self", "compiler", "link")
NAME = r"[A-Za-z_][A-Za-z0-9_]*"
TEXT = r'"([^"]*)"'


class DefError(Exception):
    pass


def text(raw, where):
    """The bytes a TEXT stands for: \\n and \\t are the only escapes."""
    out = []
    i = 0
    while i < len(raw):
        c = raw[i]
        if c == "\\":
            nxt = raw[i + 1 : i + 2]
            if nxt == "n":
                out.append("\n")
            elif nxt == "t":
                out.append("\t")
            else:
                raise DefError(f"{where}: a backslash must be followed by n or t")
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def parse(path):
    tables = {k: [] for k in KINDS}
    expect = {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if line == "" or line.startswith("#"):
            continue
        m = re.fullmatch(r"expect (\w+) (\d+)", line)
        if m:
            if m.group(1) not in KINDS or m.group(1) in expect:
                raise DefError(f"{where}: bad or repeated expect line")
            expect[m.group(1)] = int(m.group(2))
            continue
        m = re.fullmatch(rf"spec ({NAME}) ({NAME}(?:\.{NAME})?) (?:{TEXT}|(startup))", line)
        if m:
            value = None if m.group(4) else text(m.group(3), where)
            tables["spec"].append((m.group(1), m.group(2), value))
            continue
        m = re.fullmatch(rf"extra ({NAME}) {TEXT}", line)
        if m:
            tables["extra"].append((m.group(1), text(m.group(2), where)))
            continue
        m = re.fullmatch(rf"self {TEXT}", line)
        if m:
            tables["self"].append(text(m.group(1), where))
            continue
        m = re.fullmatch(rf"compiler {TEXT} {TEXT} (?:{TEXT}|(-)|=({NAME})) ([01]) ([01])", line)
        if m:
            if m.group(3) is not None:
                cpp = ("text", text(m.group(3), where))
            elif m.group(4):
                cpp = None
            else:
                cpp = ("spec", m.group(5))
            row = (text(m.group(1), where), text(m.group(2), where), cpp,
                   int(m.group(6)), int(m.group(7)), where)
            if row[0] == "" or row[1] == "":
                raise DefError(f"{where}: a compiler row needs a suffix and a spec")
            tables["compiler"].append(row)
            continue
        m = re.fullmatch(rf"link {TEXT}", line)
        if m:
            tables["link"].append(text(m.group(1), where))
            continue
        raise DefError(f"{where}: malformed line")
    for kind in KINDS:
        if kind not in expect:
            raise DefError(f"{path}: no expect line for {kind}")
        if len(tables[kind]) != expect[kind]:
            raise DefError(f"{path}: {len(tables[kind])} {kind} records, expected {expect[kind]}")
    names = [s[0] for s in tables["spec"]]
    variables = [s[1] for s in tables["spec"]]
    for seen, what in ((names, "spec name"), (variables, "variable")):
        dup = {x for x in seen if seen.count(x) > 1}
        if dup:
            raise DefError(f"{path}: repeated {what} {sorted(dup)[0]}")
    builtin = {s[0]: s[2] for s in tables["spec"]}
    for row in tables["compiler"]:
        if row[2] and row[2][0] == "spec" and builtin.get(row[2][1]) is None:
            raise DefError(f"{row[5]}: no built-in text for spec {row[2][1]}")
    return tables


def c_string(value):
    if value is None:
        return "nullptr"
    out = []
    for c in value:
        if c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif c in '"\\':
            out.append("\\" + c)
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def write_if_changed(path, content):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def generate(tables, outdir):
    own = [s for s in tables["spec"] if "." not in s[1]]
    h = ["// Generated from driver/builtin_specs.def; do not edit.",
         "#ifndef DRIVER_BUILTIN_SPECS_H", "#define DRIVER_BUILTIN_SPECS_H", "",
         "struct spec_entry;", "struct compiler;", "",
         "// The variables that hold the named specs."]
    h += [f"extern const char *{s[1]};" for s in own]
    h += ["extern const char *link_command_spec;", "",
          f"constexpr int n_static_specs = {len(tables['spec'])};",
          "extern spec_entry static_specs[n_static_specs];", "",
          "struct extra_spec {", "  const char *name;", "  const char *value;", "};",
          f"constexpr int n_extra_specs = {len(tables['extra'])};",
          "extern const extra_spec extra_specs_1[n_extra_specs];", "",
          f"constexpr int n_driver_self_specs = {len(tables['self'])};",
          "extern const char *const driver_self_specs[n_driver_self_specs];", "",
          "// The rows, then an all-zero row.",
          f"constexpr int n_default_compilers = {len(tables['compiler'])};",
          "extern const compiler default_compilers[n_default_compilers + 1];", "",
          "#endif", ""]
    builtin = {s[0]: s[2] for s in tables["spec"]}
    cc = ["// Generated from driver/builtin_specs.def; do not edit.",
          '#include "driver/builtin_specs.h"', "",
          '#include "driver/command_line.h"', '#include "driver/multilib.h"',
          '#include "driver/spec_tables.h"', ""]
    cc += [f"const char *{s[1]} = {c_string(s[2])};" for s in own]
    cc += [f"const char *link_command_spec = {c_string(tables['link'][0])};", "",
           "spec_entry static_specs[n_static_specs] = {"]
    for name, var, value in tables["spec"]:
        cc.append(f'    {{"{name}", nullptr, &{var}, nullptr, {len(name)}, false, false, '
                  f"{c_string(value)}}},")
    cc += ["};", "", "const extra_spec extra_specs_1[n_extra_specs] = {"]
    cc += [f'    {{"{n}", {c_string(v)}}},' for n, v in tables["extra"]]
    cc += ["};", "", "const char *const driver_self_specs[n_driver_self_specs] = {"]
    cc += [f"    {c_string(s)}," for s in tables["self"]]
    cc += ["};", "", "const compiler default_compilers[n_default_compilers + 1] = {"]
    for suffix, spec, cpp, combinable, needs_pp, _ in tables["compiler"]:
        if cpp is None:
            cpp_text = None
        elif cpp[0] == "spec":
            cpp_text = builtin[cpp[1]]
        else:
            cpp_text = cpp[1]
        cc.append(f"    {{{c_string(suffix)}, {c_string(spec)}, {c_string(cpp_text)}, "
                  f"{combinable}, {needs_pp}}},")
    cc += ["    {nullptr, nullptr, nullptr, 0, 0},", "};", ""]
    os.makedirs(outdir, exist_ok=True)
    write_if_changed(os.path.join(outdir, "builtin_specs.h"), "\n".join(h))
    write_if_changed(os.path.join(outdir, "builtin_specs.cc"), "\n".join(cc))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_builtin_specs.py DEF OUTDIR")
    try:
        generate(parse(sys.argv[1]), sys.argv[2])
    except DefError as e:
        sys.exit(f"gen_builtin_specs.py: {e}")


if __name__ == "__main__":
    main()

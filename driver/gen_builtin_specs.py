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


ATOM_CHARS = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=,.@")
NO_END = 0x7FFFFFFF
SUBSTITUTES = 0x80000000


def at(t, i):
    """The character at I, or "" past the end (where the C++ reads the NUL)."""
    return t[i] if i < len(t) else ""


def body_end(t, s):
    """Where the alternative body starting at S ends, as handle_braces scans
    it: the ";" or "}" at its own nesting level; None when the text ends
    first. Also whether "%*" stands at the body's own level."""
    nesting = 0
    substitutes = False
    p = s
    while p < len(t):
        c = t[p]
        if c == "{":
            nesting += 1
        elif c == "}":
            if nesting == 0:
                return p, substitutes
            nesting -= 1
        elif c == ";" and nesting == 0:
            return p, substitutes
        elif c == "%" and at(t, p + 1) == "*" and nesting == 0:
            substitutes = True
        p += 1
    return None, substitutes


def skip_blanks(t, p):
    while at(t, p) in (" ", "\t"):
        p += 1
    return p


def switch_atoms(t):
    """The switch atoms validate_switches reads in T, in order, as
    (position, length, starred); tests (".", ",") are left out."""
    atoms = []

    def validate(p, braced):
        while True:
            p = skip_blanks(t, p)
            if at(t, p) == "!":
                p = skip_blanks(t, p + 1)
            is_test = False
            if at(t, p) in (".", ","):
                is_test = True
                p += 1
            start = p
            while at(t, p) in ATOM_CHARS:
                p += 1
            length = p - start
            starred = False
            if at(t, p) == "*":
                starred = True
                p += 1
            if not is_test:
                atoms.append((start, length, starred))
            if not braced:
                return p
            if at(t, p) in ("&", "|"):
                p += 1
                continue
            if at(t, p) == "}":
                return p + 1
            if at(t, p) != ":":
                return p
            p += 1
            while at(t, p) not in ("", ";", "}"):
                if t[p] == "%" and at(t, p + 1) in ("{", "<"):
                    p = validate(p + 2, t[p + 1] == "{")
                elif t[p] == "%" and at(t, p + 1) in ("W", "@") and at(t, p + 2) == "{":
                    p = validate(p + 3, True)
                else:
                    p += 1
            if at(t, p) == "":
                return p
            p += 1
            if t[p - 1] == "}":
                return p

    p = 0
    while p < len(t):
        if t[p] == "%":
            if at(t, p + 1) in ("{", "<"):
                p = validate(p + 2, t[p + 1] == "{") - 1
            elif at(t, p + 1) in ("W", "@") and at(t, p + 2) == "{":
                p = validate(p + 3, True) - 1
            if at(t, p) == "":
                break
        p += 1
    return atoms


def plain_braces_end(t, p):
    """The position after the conditional whose text starts at P when every
    atom in it is a plain switch name, not negated (so that nothing in it
    matches, and nothing happens, while no switch it names is given);
    None for anything else."""
    ordered = disjunct = n_way = False
    while True:
        alternative_starred = True
        while True:
            p = skip_blanks(t, p)
            if at(t, p) in ("!", "%", ".", ","):
                return None
            start = p
            while at(t, p) in ATOM_CHARS:
                p += 1
            if p == start:
                return None
            starred = at(t, p) == "*"
            if starred:
                p += 1
            alternative_starred = alternative_starred and starred
            p = skip_blanks(t, p)
            sep = at(t, p)
            if sep in ("&", "}") and sep != "":
                if disjunct or n_way:
                    return None
                ordered = True
                p += 1
                if sep == "}":
                    return p
                continue
            if sep not in ("|", ":") or sep == "" or ordered:
                return None
            disjunct = True
            p += 1
            if sep == ":":
                break
        end, substitutes = body_end(t, p)
        if end is None or (substitutes and not alternative_starred):
            return None
        if t[end] == "}":
            return end + 1
        n_way = True
        p = end + 1


def inert_self_spec(t):
    """Whether self spec T is made only of conditionals over plain switch
    names and %< removals of such names, between blanks: then, while no
    switch it names is given, it produces nothing and changes nothing. (A
    %> removal is not idle: its name is not among the switch atoms.)"""
    p = 0
    while p < len(t):
        if t[p] in (" ", "\t"):
            p += 1
        elif t[p] == "%" and at(t, p + 1) == "{":
            p = plain_braces_end(t, p + 2)
            if p is None:
                return False
        elif t[p] == "%" and at(t, p + 1) == "<":
            start = p = p + 2
            while at(t, p) not in ("", " ", "\t"):
                p += 1
            name = t[start:p]
            if name.endswith("*"):
                name = name[:-1]
            if not name or any(c not in ATOM_CHARS for c in name):
                return False
        else:
            return False
    return True


class Blob:
    """Every built-in spec text once, each ended by a NUL."""

    def __init__(self):
        self.text = []
        self.size = 0
        self.offsets = {}

    def add(self, value):
        if value not in self.offsets:
            self.offsets[value] = self.size
            self.text.append(value)
            self.size += len(value) + 1
        return self.offsets[value]

    def ref(self, value):
        if value is None:
            return "nullptr"
        return f"builtin_spec_text + {self.add(value)}"


def index_tables(blob, self_specs):
    """The C++ tables of what the build knows about the blob's texts."""
    starts, ends, texts, atoms = [], [], [], []
    inert = {blob.offsets[s] for s in self_specs if inert_self_spec(s)}
    for value in blob.text:
        base = blob.offsets[value]
        for i, c in enumerate(value):
            if c == ":":
                end, substitutes = body_end(value, i + 1)
                starts.append(base + i + 1)
                code = NO_END if end is None else base + end
                ends.append(code | (SUBSTITUTES if substitutes else 0))
        found = switch_atoms(value)
        texts.append((base, len(atoms), len(found), base in inert))
        atoms += [(base + pos, length, starred) for pos, length, starred in found]
    cc = [f"const unsigned builtin_body_starts[n_builtin_body_starts] = {{"]
    cc += [f"    {s}," for s in starts]
    cc += ["};", "", "const unsigned builtin_body_ends[n_builtin_body_starts] = {"]
    cc += [f"    {e:#x}," for e in ends]
    cc += ["};", "", "const builtin_switch_atom builtin_switch_atoms[n_builtin_switch_atoms] = {"]
    cc += [f"    {{builtin_spec_text + {pos}, {length}, {str(starred).lower()}}},"
           for pos, length, starred in atoms]
    cc += ["};", "", "const builtin_text_info builtin_texts[n_builtin_texts] = {"]
    cc += [f"    {{{base}, {first}, {count}, {str(flag).lower()}}},"
           for base, first, count, flag in texts]
    cc += ["};", ""]
    if not starts or not atoms:
        raise DefError("the built-in specs name no switch and have no conditional")
    h = [f"constexpr int n_builtin_body_starts = {len(starts)};",
         f"constexpr int n_builtin_switch_atoms = {len(atoms)};",
         f"constexpr int n_builtin_texts = {len(texts)};"]
    return h, cc


def generate(tables, outdir):
    own = [s for s in tables["spec"] if "." not in s[1]]
    builtin = {s[0]: s[2] for s in tables["spec"]}
    blob = Blob()
    for _, _, value in tables["spec"]:
        if value is not None:
            blob.add(value)
    for _, value in tables["extra"]:
        blob.add(value)
    for value in tables["self"]:
        blob.add(value)
    rows = []
    for suffix, spec, cpp, combinable, needs_pp, _ in tables["compiler"]:
        if cpp is None:
            cpp_text = None
        elif cpp[0] == "spec":
            cpp_text = builtin[cpp[1]]
        else:
            cpp_text = cpp[1]
        blob.add(spec)
        if cpp_text is not None:
            blob.add(cpp_text)
        rows.append((suffix, spec, cpp_text, combinable, needs_pp))
    blob.add(tables["link"][0])
    index_h, index_cc = index_tables(blob, tables["self"])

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
          "// Every built-in spec text above, each ended by a NUL; the tables",
          "// point into it.",
          f"constexpr unsigned builtin_spec_text_size = {blob.size};",
          "extern const char builtin_spec_text[builtin_spec_text_size + 1];", "",
          "// For each position after a ':' in builtin_spec_text, in order, where",
          "// an alternative body that starts there ends (its ';' or '}'), or",
          "// builtin_body_no_end when its text ends first; builtin_body_substitutes",
          "// is set when \"%*\" stands at the body's own level.",
          "constexpr unsigned builtin_body_no_end = 0x7fffffff;",
          "constexpr unsigned builtin_body_substitutes = 0x80000000;"]
    h += index_h
    h += ["extern const unsigned builtin_body_starts[n_builtin_body_starts];",
          "extern const unsigned builtin_body_ends[n_builtin_body_starts];", "",
          "// A switch a built-in text tests or removes, as the validation of",
          "// switches reads it.",
          "struct builtin_switch_atom {", "  const char *name;", "  unsigned length;",
          "  bool starred;", "};",
          "extern const builtin_switch_atom builtin_switch_atoms[n_builtin_switch_atoms];", "",
          "// Each text of builtin_spec_text (in order): where it starts, its",
          "// atoms, and, for a self spec, whether it can do nothing at all while",
          "// no switch that its atoms name is given.",
          "struct builtin_text_info {", "  unsigned start;", "  unsigned first_atom;",
          "  unsigned n_atoms;", "  bool inert_self_spec;", "};",
          "extern const builtin_text_info builtin_texts[n_builtin_texts];", "",
          "#endif", ""]
    cc = ["// Generated from driver/builtin_specs.def; do not edit.",
          '#include "driver/builtin_specs.h"', "",
          '#include "driver/command_line.h"', '#include "driver/multilib.h"',
          '#include "driver/spec_tables.h"', "",
          "const char builtin_spec_text[builtin_spec_text_size + 1] ="]
    cc += [f"    {c_string(value)[:-1]}\\0\"" for value in blob.text]
    cc[-1] += ";"
    cc += [""]
    cc += [f"const char *{s[1]} = {blob.ref(s[2])};" for s in own]
    cc += [f"const char *link_command_spec = {blob.ref(tables['link'][0])};", "",
           "spec_entry static_specs[n_static_specs] = {"]
    for name, var, value in tables["spec"]:
        cc.append(f'    {{"{name}", nullptr, &{var}, nullptr, {len(name)}, false, false, '
                  f"{blob.ref(value)}}},")
    cc += ["};", "", "const extra_spec extra_specs_1[n_extra_specs] = {"]
    cc += [f'    {{"{n}", {blob.ref(v)}}},' for n, v in tables["extra"]]
    cc += ["};", "", "const char *const driver_self_specs[n_driver_self_specs] = {"]
    cc += [f"    {blob.ref(s)}," for s in tables["self"]]
    cc += ["};", "", "const compiler default_compilers[n_default_compilers + 1] = {"]
    for suffix, spec, cpp_text, combinable, needs_pp in rows:
        cc.append(f"    {{{c_string(suffix)}, {blob.ref(spec)}, {blob.ref(cpp_text)}, "
                  f"{combinable}, {needs_pp}}},")
    cc += ["    {nullptr, nullptr, nullptr, 0, 0},", "};", ""]
    cc += index_cc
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

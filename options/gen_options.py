#!/usr/bin/env python3
"""Generates the option tables from options.def.

Usage: gen_options.py DEFINITIONS OUTPUT_DIR

Writes OUTPUT_DIR/option_codes.h, options_record.h, option_tables.cc,
cpp_option_copies.cc and options_not_given.txt, but only after the whole
definitions file has been read and checked: any malformed line, unsorted or
duplicate row, dangling reference or broken invariant is reported as
FILE:LINE: error: ... and nothing is written.
"""

import os
import re
import sys

# Bit values of the row classes and traits; the C++ side names the same bits.
CLASS_BITS = {
    "Params": 0x10000,
    "Warning": 0x20000,
    "Optimization": 0x40000,
    "Driver": 0x80000,
    "Target": 0x100000,
    "Common": 0x200000,
    "Joined": 0x400000,
    "Separate": 0x800000,
    "Undocumented": 0x1000000,
    "NotRecorded": 0x2000000,
}
TRAIT_BITS = {
    "Disabled": 0x1,
    "AliasKeepsSeparate": 0x8,
    "AliasNegates": 0x10,
    "NoDriverArg": 0x20,
    "DriverRejects": 0x40,
    "RejectNegative": 0x80,
    "EmptyArg": 0x100,
    "UInteger": 0x200,
    "Wide": 0x400,
    "ToLower": 0x800,
    "SizeSuffix": 0x1000,
}
KINDS = ["Int", "Equals", "ClearBits", "SetBits", "Size", "String", "Enum", "Deferred"]
# The names of the same values in options/option_table.h.
CLASS_CONSTANTS = {
    "Params": "OPTF_PARAMS",
    "Warning": "OPTF_WARNING",
    "Optimization": "OPTF_OPTIMIZATION",
    "Driver": "OPTF_DRIVER",
    "Target": "OPTF_TARGET",
    "Common": "OPTF_COMMON",
    "Joined": "OPTF_JOINED",
    "Separate": "OPTF_SEPARATE",
    "Undocumented": "OPTF_UNDOCUMENTED",
    "NotRecorded": "OPTF_NOT_RECORDED",
}
TRAIT_CONSTANTS = {
    "Disabled": "OPTT_DISABLED",
    "AliasKeepsSeparate": "OPTT_ALIAS_KEEPS_SEPARATE",
    "AliasNegates": "OPTT_ALIAS_NEGATES",
    "NoDriverArg": "OPTT_NO_ARG_IN_DRIVER",
    "DriverRejects": "OPTT_DRIVER_REJECTS",
    "RejectNegative": "OPTT_NO_NEGATIVE_FORM",
    "EmptyArg": "OPTT_EMPTY_ARG_ALLOWED",
    "UInteger": "OPTT_UNSIGNED_ARG",
    "Wide": "OPTT_WIDE_VARIABLE",
    "ToLower": "OPTT_LOWERCASE_ARG",
    "SizeSuffix": "OPTT_SIZE_SUFFIX_ARG",
}
KIND_CONSTANTS = {
    "Int": "OPTVAR_INT",
    "Equals": "OPTVAR_EQUALS",
    "ClearBits": "OPTVAR_CLEAR_BITS",
    "SetBits": "OPTVAR_SET_BITS",
    "Size": "OPTVAR_SIZE",
    "String": "OPTVAR_STRING",
    "Enum": "OPTVAR_ENUM",
    "Deferred": "OPTVAR_DEFERRED",
}
MAX_LANGS = 14
# A joined, undocumented row with no language and none of these classes is a
# placeholder: lookup treats its matches as no option at all ("-gno-" stands
# only for the respellings). The C++ side reads the rule from option_codes.h.
PLACEHOLDER_MASK = ((1 << MAX_LANGS) - 1) | sum(
    CLASS_BITS[c] for c in ("Driver", "Target", "Common", "Joined", "Undocumented"))
PLACEHOLDER_FLAGS = CLASS_BITS["Joined"] | CLASS_BITS["Undocumented"]
NAMED_TYPES = {
    "bool": "bool",
    "int": "int",
    "uint": "unsigned int",
    "int64": "int64_t",
    "uint64": "uint64_t",
    "string": "const char *",
    "pointer": "void *",
}
URL_MANUALS = ("tolvar/", "wendric/", "ostrel/")
IMPLY_RULES = {"Value": 0, "Bool": 1, "Two": 2, "AllOf": 3}
# How a preprocessor field holds its option's value: the low byte, 0 or 1, or
# the whole int; the first two are one-byte fields.
CPP_STORES = ("Byte", "Bool", "Int")


class DefError(Exception):
    pass


class Ctx:
    """Where errors are reported from."""

    def __init__(self, path):
        self.path = path
        self.errors = []

    def error(self, line, msg):
        self.errors.append("%s:%d: error: %s" % (self.path, line, msg))


# ---------------------------------------------------------------- lexing


def strip_comment(text):
    """Drops a comment: "#" at the line start or after blank, outside strings."""
    in_str = False
    i = 0
    while i < len(text):
        c = text[i]
        if in_str:
            if c == "\\":
                i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            in_str = True
        elif c == "#" and (i == 0 or text[i - 1] in " \t"):
            return text[:i]
        i += 1
    return text


def read_string(text, i):
    """Reads a quoted string starting at text[i]; returns (value, next index)."""
    assert text[i] == '"'
    out = []
    i += 1
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text):
                break
            e = text[i + 1]
            if e == "t":
                out.append("\t")
            elif e in '"\\':
                out.append(e)
            else:
                raise DefError("unknown escape \\%s" % e)
            i += 2
        elif c == '"':
            return "".join(out), i + 1
        else:
            out.append(c)
            i += 1
    raise DefError("unterminated string")


class Str(str):
    """A quoted string argument (as opposed to a bare word)."""


def tokenize(text):
    """Splits a line into tokens: (name, args) where args is None for a bare
    token or a list of Str and bare-word arguments for NAME(...)."""
    toks = []
    i = 0
    n = len(text)
    while i < n:
        if text[i] in " \t":
            i += 1
            continue
        if text[i] == '"':
            s, i = read_string(text, i)
            toks.append((Str(s), None))
            continue
        j = i
        while j < n and text[j] not in " \t(":
            j += 1
        name = text[i:j]
        if j < n and text[j] == "(":
            args = []
            j += 1
            cur = None
            while True:
                while j < n and text[j] in " \t":
                    j += 1
                if j >= n:
                    raise DefError("unclosed '(' after %s" % name)
                if text[j] == '"':
                    cur, j = read_string(text, j)
                    cur = Str(cur)
                else:
                    k = j
                    while k < n and text[k] not in ",)":
                        k += 1
                    cur = text[j:k].strip()
                    if not cur:
                        raise DefError("empty argument in %s(...)" % name)
                    j = k
                while j < n and text[j] in " \t":
                    j += 1
                if j >= n:
                    raise DefError("unclosed '(' after %s" % name)
                args.append(cur)
                if text[j] == ")":
                    j += 1
                    break
                if text[j] != ",":
                    raise DefError("expected ',' or ')' in %s(...)" % name)
                j += 1
            if j < n and text[j] not in " \t":
                raise DefError("text after %s(...)" % name)
            toks.append((name, args))
            i = j
        else:
            toks.append((name, None))
            i = j
    return toks


def parse_int(word):
    try:
        return int(word, 0)
    except (ValueError, TypeError):
        raise DefError("not an integer: %r" % (word,))


# ---------------------------------------------------------------- model


class Option:
    def __init__(self, text, line):
        self.text = text
        self.line = line
        self.langs = []
        self.classes = set()
        self.traits = set()
        self.extra_args = 0
        self.alias = None  # (target, arg, negarg) or "ignore" / "warn"
        self.negative = None
        self.var = None
        self.kind = None
        self.kind_value = 0
        self.enum = None
        self.enum_mode = 0
        self.init = None
        self.range = None
        self.missing = None
        self.use_warning = None
        self.help = None
        self.urls = [None, None, None]
        self.seen = set()  # the one-value attributes given so far
        self.cpp = False  # copied to and from a preprocessor field


class Enum:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.error = None
        self.help = None
        self.values = []  # (text, value, group, flags)


class Defs:
    def __init__(self):
        self.langs = []
        self.named = []  # ("var", name, type, count, init, line) or ("option", text, line)
        self.tail = []
        self.enums = []
        self.implies = []  # (lang, trigger, implied, rule, conds, line)
        self.expect = []  # (kind, key, count, line)
        self.options = []
        self.rules = []  # (attribute, conditions, line)
        self.cpp = []  # (option, field, store, line)


def parse(path, ctx):
    d = Defs()
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    current_enum = None
    for lineno, raw in enumerate(lines, 1):
        text = strip_comment(raw).rstrip()
        if not text.strip():
            continue
        try:
            toks = tokenize(text)
            head = toks[0][0]
            if toks[0][1] is not None or isinstance(head, Str):
                raise DefError("a line must begin with a keyword")
            if head != "value":
                current_enum = None
            words = toks[1:]
            if head == "language":
                need_words(words, 1, "language NAME")
                d.langs.append(words[0][0])
            elif head in ("var", "tail-var"):
                need_words(words, 3, head + " NAME TYPE INIT")
                name, typ, init = (w[0] for w in words)
                check_ident(name)
                count = 1
                m = re.fullmatch(r"(\w+)\[(\d+)\]", typ)
                if m:
                    typ, count = m.group(1), int(m.group(2))
                if typ not in NAMED_TYPES:
                    raise DefError("unknown variable type %r" % typ)
                if typ in ("string", "pointer"):
                    if init != "0":
                        raise DefError("a pointer variable starts null")
                    value = 0
                else:
                    value = parse_int(init)
                entry = ("var", name, typ, count, value, lineno)
                (d.named if head == "var" else d.tail).append(entry)
            elif head == "var-option":
                need_words(words, 1, "var-option OPTION")
                d.named.append(("option", words[0][0], lineno))
            elif head == "enum":
                if not words or words[0][1] is not None:
                    raise DefError("enum NAME [Error(...)] [Help(...)]")
                e = Enum(words[0][0], lineno)
                check_ident(e.name)
                for name, args in words[1:]:
                    if name in ("Error", "Help") and args and len(args) == 1:
                        if getattr(e, name.lower()) is not None:
                            raise DefError("%s given twice" % name)
                        setattr(e, name.lower(), str(args[0]))
                    else:
                        raise DefError("unknown enum attribute %s" % name)
                d.enums.append(e)
                current_enum = e
            elif head == "value":
                if current_enum is None:
                    raise DefError("value outside an enum")
                if len(words) < 2 or any(w[1] is not None for w in words[:2]):
                    raise DefError("value TEXT NUMBER [attributes]")
                vtext, vnum = words[0][0], parse_int(words[1][0])
                if not -(2**31) <= vnum < 2**31:
                    raise DefError("enumeration value %d outside 32 bits" % vnum)
                group, flags = 0, 0
                for name, args in words[2:]:
                    if name == "Group" and args and len(args) == 1:
                        group = parse_int(args[0])
                        if group < 1:
                            raise DefError("set groups count from 1")
                    elif name == "Canonical" and args is None:
                        flags |= 1
                    elif name == "DriverOnly" and args is None:
                        flags |= 2
                    else:
                        raise DefError("unknown value attribute %s" % name)
                current_enum.values.append((vtext, vnum, group, flags))
            elif head == "implies":
                if len(words) < 3 or any(w[1] is not None for w in words[:3]):
                    raise DefError("implies LANG TRIGGER IMPLIED [RULE]")
                rule, conds = "Value", []
                if len(words) > 4:
                    raise DefError("one value rule at most")
                if len(words) == 4:
                    rule, args = words[3]
                    if rule not in IMPLY_RULES or rule == "Value":
                        raise DefError("unknown value rule %s" % rule)
                    if (rule == "AllOf") != (args is not None and len(args) > 0):
                        raise DefError("AllOf takes the options to test, the others nothing")
                    conds = list(args or [])
                d.implies.append((words[0][0], words[1][0], words[2][0], rule, conds, lineno))
            elif head == "cpp":
                if not 2 <= len(words) <= 3 or any(
                        a is not None or isinstance(w, Str) for w, a in words):
                    raise DefError("cpp OPTION FIELD [Byte | Bool | Int]")
                store = words[2][0] if len(words) == 3 else "Byte"
                if store not in CPP_STORES:
                    raise DefError("unknown preprocessor store %s" % store)
                check_ident(words[1][0])
                d.cpp.append((words[0][0], words[1][0], store, lineno))
            elif head == "rule":
                d.rules.append(parse_rule(d, words) + (lineno,))
            elif head in ("expect", "expect-rule", "partial"):
                need_words(words, 2, head + " KEY COUNT")
                d.expect.append((head, words[0][0], parse_int(words[1][0]), lineno))
            elif head == "option":
                if not words or words[0][1] is not None or isinstance(words[0][0], Str):
                    raise DefError("option TEXT ATTRIBUTE...")
                o = Option(words[0][0], lineno)
                for name, args in words[1:]:
                    option_attribute(d, o, name, args)
                d.options.append(o)
            else:
                raise DefError("unknown keyword %s" % head)
        except DefError as e:
            ctx.error(lineno, str(e))
    return d


RULE_TESTS = ("Prefix", "NotPrefix", "Text", "NotText", "Contains", "NotContains", "Has", "Lacks")
# What Has() and Lacks() may name besides languages, classes and traits.
RULE_MARKS = ("Alias", "Ignore", "WarnRemoved", "Negative", "Var", "Enum", "EnumBitSet", "UrlD",
              "UrlF", "Cpp")


def parse_rule(d, words):
    if not words:
        raise DefError("rule ATTRIBUTE CONDITION...")
    (attr, args), conds = words[0], []
    if attr == "Negative" and args == ["self"]:
        attr = "Negative(self)"
    elif attr == "Var" and args == ["own"]:
        attr = "Var(own)"
    elif args is not None or not (attr in d.langs or attr in CLASS_BITS or attr in TRAIT_BITS):
        raise DefError("a rule adds a language, a class, a trait, Negative(self) or Var(own)")
    for name, cargs in words[1:]:
        if name not in RULE_TESTS or not cargs:
            raise DefError("unknown rule condition %s" % name)
        strings = name not in ("Has", "Lacks")
        for a in cargs:
            if isinstance(a, Str) != strings:
                raise DefError("%s takes %s" % (name, "quoted texts" if strings else "bare names"))
            if not strings and not (a in d.langs or a in CLASS_BITS or a in TRAIT_BITS
                                    or a in RULE_MARKS):
                raise DefError("%s names no language, class, trait or mark: %s" % (name, a))
        conds.append((name, [str(a) for a in cargs]))
    return attr, conds


def row_has(o, name):
    if name in CLASS_BITS:
        return name in o.classes
    if name in TRAIT_BITS:
        return name in o.traits
    if name == "Alias":
        return o.alias is not None
    if name == "Ignore":
        return o.alias == "ignore"
    if name == "WarnRemoved":
        return o.alias == "warn"
    if name == "Negative":
        return o.negative is not None
    if name == "Var":
        return o.var is not None
    if name == "Enum":
        return o.kind == "Enum"
    if name == "EnumBitSet":
        return o.enum_mode == 2
    if name == "UrlD":
        return o.urls[1] is not None
    if name == "UrlF":
        return o.urls[2] is not None
    if name == "Cpp":
        return o.cpp
    return name in o.langs


def rule_holds(o, name, args):
    if name == "Prefix":
        return o.text.startswith(tuple(args))
    if name == "NotPrefix":
        return not o.text.startswith(tuple(args))
    if name == "Text":
        return o.text in args
    if name == "NotText":
        return o.text not in args
    if name == "Contains":
        return any(a in o.text for a in args)
    if name == "NotContains":
        return not any(a in o.text for a in args)
    if name == "Has":
        return any(row_has(o, a) for a in args)
    return not any(row_has(o, a) for a in args)


def apply_rules(d, ctx):
    """Adds each rule's attribute, in file order, to the rows that meet all its
    conditions and lack it; later rules see what earlier ones added. Returns
    the report lines, one per rule."""
    texts = {o.text for o in d.options}
    cpp_texts = {c[0] for c in d.cpp}
    for o in d.options:
        o.cpp = o.text in cpp_texts
    notes = []
    for attr, conds, line in d.rules:
        for name, args in conds:
            if name in ("Text", "NotText"):
                for a in args:
                    if a not in texts:
                        ctx.error(line, "rule names no option: %s" % a)
        added = 0
        for o in d.options:
            if not all(rule_holds(o, name, args) for name, args in conds):
                continue
            if attr == "Negative(self)":
                if o.negative is not None:
                    continue
                o.negative = "self"
            elif attr == "Var(own)":
                if o.var is not None or o.alias is not None:
                    continue
                o.var = "opt_" + opt_code_name(o.text)[4:]
            elif attr in d.langs:
                if attr in o.langs:
                    continue
                o.langs.append(attr)
            else:
                found = o.classes if attr in CLASS_BITS else o.traits
                if attr in found:
                    continue
                found.add(attr)
            added += 1
        if not added:
            ctx.error(line, "rule adds %s to no row" % attr)
        notes.append("rule of line %d adds %s to %d rows" % (line, attr, added))
    return notes


def need_words(words, n, form):
    if len(words) != n or any(a is not None or isinstance(w, Str) for w, a in words):
        raise DefError("expected: " + form)


def check_ident(name):
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
        raise DefError("not a C++ name: %r" % name)


def one_arg(name, args, string=False):
    if args is None or len(args) != 1:
        raise DefError("%s takes one argument" % name)
    if string and not isinstance(args[0], Str):
        raise DefError("%s takes a quoted string" % name)
    return args[0]


def set_kind(o, kind, value=0):
    if o.kind is not None:
        raise DefError("two variable kinds (%s and %s)" % (o.kind, kind))
    o.kind = kind
    o.kind_value = value


def option_attribute(d, o, name, args):
    if args is None:
        if name in d.langs:
            if name in o.langs:
                raise DefError("language %s given twice" % name)
            o.langs.append(name)
        elif name in CLASS_BITS or name in TRAIT_BITS:
            found = o.classes if name in CLASS_BITS else o.traits
            if name in found:
                raise DefError("%s given twice" % name)
            found.add(name)
        elif name in ("Ignore", "WarnRemoved"):
            if o.alias is not None:
                raise DefError("two alias attributes")
            o.alias = "ignore" if name == "Ignore" else "warn"
        elif name in ("Size", "String", "Deferred"):
            set_kind(o, name)
        elif name in ("EnumSet", "EnumBitSet"):
            if o.enum_mode:
                raise DefError("EnumSet and EnumBitSet exclude each other")
            o.enum_mode = 1 if name == "EnumSet" else 2
        else:
            raise DefError("unknown option attribute %s" % name)
        return
    # Attributes that hold one value: a second one would silently win.
    if name in ("Args", "Init", "Range") or name.startswith("Url"):
        if name in o.seen:
            raise DefError("%s given twice" % name)
        o.seen.add(name)
    if name == "Args":
        o.extra_args = parse_int(one_arg(name, args))
        if not 1 <= o.extra_args <= 3:
            raise DefError("Args(N) takes 1 to 3 extra words")
    elif name == "Alias":
        if o.alias is not None:
            raise DefError("two alias attributes")
        if not 1 <= len(args) <= 3 or isinstance(args[0], Str):
            raise DefError("Alias(TARGET [, \"ARG\" [, \"NEGARG\"]])")
        if any(not isinstance(a, Str) for a in args[1:]):
            raise DefError("alias arguments are quoted strings")
        o.alias = (args[0], args[1] if len(args) > 1 else None, args[2] if len(args) > 2 else None)
    elif name == "Negative":
        if o.negative is not None:
            raise DefError("two Negative attributes")
        o.negative = one_arg(name, args)
    elif name == "Var":
        if o.var is not None:
            raise DefError("two variables")
        o.var = one_arg(name, args)
        check_ident(o.var)
    elif name in ("Equals", "SetBits", "ClearBits"):
        set_kind(o, name, parse_int(one_arg(name, args)))
    elif name == "Enum":
        set_kind(o, "Enum")
        o.enum = one_arg(name, args)
    elif name == "Init":
        a = one_arg(name, args)
        o.init = a if isinstance(a, Str) else parse_int(a)
    elif name == "Range":
        if len(args) != 2:
            raise DefError("Range(LOW, HIGH)")
        o.range = (parse_int(args[0]), parse_int(args[1]))
    elif name in ("MissingArg", "UseWarning", "Help"):
        value = one_arg(name, args, string=True)
        attr = {"MissingArg": "missing", "UseWarning": "use_warning", "Help": "help"}[name]
        if getattr(o, attr) is not None:
            raise DefError("%s given twice" % name)
        setattr(o, attr, str(value))
    elif name in ("Url", "UrlD", "UrlF"):
        slot = {"Url": 0, "UrlD": 1, "UrlF": 2}[name]
        url = str(one_arg(name, args, string=True))
        if not url.startswith(URL_MANUALS) or not re.fullmatch(r"\w+/[\w-]+\.html#index-\S+", url):
            raise DefError("URL suffix %r is not manual/Page.html#index-anchor" % url)
        o.urls[slot] = url
    else:
        raise DefError("unknown option attribute %s" % name)


# ---------------------------------------------------------------- checks


def opt_code_name(text):
    s = text[1:]
    s = s.replace("#", "hash").replace("+", "x")
    s = s.replace("=", "_eq_")
    s = re.sub(r"[^A-Za-z0-9_]", "_", s)
    if s.endswith("_eq_"):
        s = s[:-1]
    return "OPT_" + s


class Table:
    """The checked, resolved table."""


def check(d, ctx):
    t = Table()
    if len(d.langs) != len(set(d.langs)) or not 0 < len(d.langs) <= MAX_LANGS:
        ctx.error(1, "languages must be 1 to %d distinct names" % MAX_LANGS)
    lang_bit = {name: 1 << i for i, name in enumerate(d.langs)}

    # Order and uniqueness: find_opt's binary search depends on them.
    opts = d.options
    index = {}
    for i, o in enumerate(opts):
        if not o.text.startswith("-") or len(o.text) < 2:
            ctx.error(o.line, "option text %r must start with '-'" % o.text)
        if len(o.text) - 1 > 255:
            ctx.error(o.line, "option text longer than 255 bytes")
        if i and opts[i - 1].text.encode() >= o.text.encode():
            what = "duplicate" if opts[i - 1].text == o.text else "unsorted"
            ctx.error(o.line, "%s option %s (after %s)" % (what, o.text, opts[i - 1].text))
        index.setdefault(o.text, i)
    if len(opts) > 0xFFFF - 8:
        ctx.error(1, "too many options for 16-bit indices")
    count = len(opts)
    t.count = count
    codes = {}
    for o in opts:
        code = opt_code_name(o.text)
        if code in codes:
            ctx.error(o.line, "%s and %s both give the name %s" % (codes[code], o.text, code))
        codes[code] = o.text
        o.code = code

    enums = {}
    for i, e in enumerate(d.enums):
        if e.name in enums:
            ctx.error(e.line, "enum %s defined twice" % e.name)
        enums[e.name] = i
        if not e.values:
            ctx.error(e.line, "enum %s has no values" % e.name)
        groups = [g for _, _, g, _ in e.values]
        if any(groups) and not all(groups):
            ctx.error(e.line, "enum %s: either every value has a set group or none" % e.name)
        texts = [v[0] for v in e.values]
        if len(texts) != len(set(texts)):
            ctx.error(e.line, "enum %s repeats a spelling" % e.name)
        e.is_set = bool(groups) and all(groups)
        e.used = False

    def resolve(o, target, what):
        if target not in index:
            ctx.error(o.line, "%s of %s names no option: %s" % (what, o.text, target))
            return None
        return index[target]

    for i, o in enumerate(opts):
        o.flags = 0
        for l in o.langs:
            o.flags |= lang_bit[l]
        for c in o.classes:
            o.flags |= CLASS_BITS[c]
        o.trait_bits = 0
        for tr in o.traits:
            o.trait_bits |= TRAIT_BITS[tr]
        o.trait_bits |= o.extra_args << 1
        joined = "Joined" in o.classes
        separate = "Separate" in o.classes
        if o.text.startswith("--param=") and not (
            "Params" in o.classes and joined and "RejectNegative" in o.traits
        ):
            ctx.error(o.line, "a --param= row is Params, Joined and RejectNegative")
        if "Params" in o.classes and not o.text.startswith("--param="):
            ctx.error(o.line, "only --param= rows are Params")
        if o.extra_args and not separate:
            ctx.error(o.line, "Args(N) needs a Separate row")
        if ("EmptyArg" in o.traits or "ToLower" in o.traits) and not (joined or separate):
            ctx.error(o.line, "an argument trait on a row without argument")
        if o.missing is not None and not (joined or separate):
            ctx.error(o.line, "a missing-argument message on a row without argument")
        if o.help is not None and o.help.count("\t") > 1:
            ctx.error(o.line, "a help text holds one TAB at most")
        if o.range is not None and o.range[0] > o.range[1]:
            ctx.error(o.line, "empty range")
        if o.range is not None and not all(-(2**31) <= v < 2**31 for v in o.range):
            ctx.error(o.line, "range outside 32 bits")

        # Aliases.
        o.alias_index = count
        o.alias_arg = o.alias_neg_arg = None
        if o.alias == "ignore":
            o.alias_index = count + 2
        elif o.alias == "warn":
            o.alias_index = count + 3
        elif o.alias is not None:
            target, o.alias_arg, o.alias_neg_arg = o.alias
            j = resolve(o, target, "alias target")
            if j is not None:
                o.alias_index = j
                if j == i:
                    ctx.error(o.line, "%s is an alias of itself" % o.text)
            if o.alias_neg_arg is not None and o.alias_arg is None:
                ctx.error(o.line, "a negative alias argument needs a positive one")

        # Cancel cycles.
        o.negation_index = -1
        if o.negative == "self":
            o.negation_index = i
        elif o.negative is not None:
            j = resolve(o, o.negative, "Negative")
            if j is not None:
                o.negation_index = j

        # Variables and kinds.
        kind = o.kind or "Int"
        if o.var is None and (o.kind is not None or o.init is not None):
            ctx.error(o.line, "a variable kind or initial value without Var(NAME)")
        if (o.kind == "Enum") != (o.enum is not None):
            ctx.error(o.line, "Enum(NAME) names the enumeration")
        if o.enum_mode and o.kind != "Enum":
            ctx.error(o.line, "EnumSet and EnumBitSet need an Enum row")
        o.kind_index = KINDS.index(kind)
        o.enum_index = 0
        if o.kind == "Enum":
            if o.enum not in enums:
                ctx.error(o.line, "unknown enumeration %s" % o.enum)
            else:
                o.enum_index = enums[o.enum]
                e = d.enums[o.enum_index]
                e.used = True
                if (o.enum_mode == 1) != e.is_set:
                    ctx.error(o.line, "EnumSet goes with an enumeration of set groups (%s)" % e.name)
                if not (joined or separate):
                    ctx.error(o.line, "an enumeration row takes an argument")
            o.kind_value = o.enum_mode
        if kind == "Size" and "Wide" not in o.traits:
            ctx.error(o.line, "Size variables are 64 bits wide (Wide)")
        if o.kind == "String" and not (joined or separate):
            ctx.error(o.line, "a String variable needs an argument")
        if "Wide" in o.traits and kind not in ("Int", "Equals", "Size"):
            ctx.error(o.line, "Wide applies to integer variables")
        if o.init is not None:
            if kind in ("String",):
                if not isinstance(o.init, Str):
                    ctx.error(o.line, "a String variable starts with a quoted string")
            elif isinstance(o.init, Str) or kind == "Deferred":
                ctx.error(o.line, "this variable starts with an integer")
            else:
                limit = 63 if ("Wide" in o.traits) else 31
                if not -(2**limit) <= o.init < 2**limit:
                    ctx.error(o.line, "initial value does not fit the variable")

    for i, o in enumerate(opts):
        # An alias target is itself no alias (one step of redirection only).
        if 0 <= o.alias_index < count:
            tgt = opts[o.alias_index]
            if tgt.alias is not None and "AliasKeepsSeparate" not in tgt.traits:
                ctx.error(o.line, "alias target %s is itself an alias" % tgt.text)
            if o.var is not None:
                ctx.error(o.line, "an alias has no variable of its own (%s)" % o.text)
        # Following negation_index must run into a cycle, never off the table.
        if o.negation_index >= 0:
            seen = set()
            j = i
            while j >= 0 and j not in seen:
                seen.add(j)
                j = opts[j].negation_index
            if j < 0:
                ctx.error(o.line, "the cancel chain from %s ends without a cycle" % o.text)

    # Rows that share a variable must agree on its type.
    t.vars = {}
    for o in opts:
        if o.var is None:
            continue
        ctype = var_ctype(o)
        if o.var in t.vars:
            first = t.vars[o.var]
            if first["ctype"] != ctype:
                ctx.error(o.line, "%s shares %s with %s but not its type" % (o.text, o.var, first["text"]))
            if o.init is not None:
                if first["init"] is not None and first["init"] != o.init:
                    ctx.error(o.line, "two initial values for %s" % o.var)
                first["init"] = o.init
        else:
            t.vars[o.var] = {"ctype": ctype, "text": o.text, "init": o.init, "line": o.line}

    # Named variables and the record layout.
    names = set()
    t.record = []  # (ctype, name, count, init)
    t.cl_vars = []
    placed = set()
    for entry in d.named + [("tail",) + e[1:] for e in d.tail]:
        if entry[0] == "option":
            _, text, line = entry
            if text not in index or opts[index[text]].var is None:
                ctx.error(line, "var-option %s: no such option with a variable" % text)
                continue
            placed.add(opts[index[text]].var)
            continue
        _, name, typ, n, value, line = entry
        if name in names:
            ctx.error(line, "variable %s declared twice" % name)
        names.add(name)
    t.named_vars = {e[1]: e for e in d.named if e[0] == "var"}
    for name, v in t.vars.items():
        if name in t.named_vars:
            e = t.named_vars[name]
            if NAMED_TYPES[e[2]] != v["ctype"] or e[3] != 1:
                ctx.error(v["line"], "%s uses the named variable %s of another type" % (v["text"], name))
            if v["init"] is not None:
                ctx.error(v["line"], "named variable %s gets its initial value from its var line" % name)
            placed.add(name)
        elif name in names:
            ctx.error(v["line"], "variable %s is also a tail variable" % name)

    def opt_field(name):
        v = t.vars[name]
        init = v["init"]
        return (v["ctype"], name, 1, init if init is not None else 0)

    for entry in d.named:
        if entry[0] == "option":
            text = entry[1]
            if text in index and opts[index[text]].var is not None:
                t.record.append(opt_field(opts[index[text]].var))
        else:
            _, name, typ, n, value, line = entry
            t.record.append((NAMED_TYPES[typ], name, n, value))
            t.cl_vars.append(name)
    for name in t.vars:
        if name not in placed:
            t.record.append(opt_field(name))
    for _, name, typ, n, value, line in d.tail:
        t.record.append((NAMED_TYPES[typ], name, n, value))

    # prefix_index by its rule: the nearest earlier joined row whose text is a
    # prefix. A shorter prefix of a text sorts before a longer one, so the
    # nearest is the longest.
    joined_rows = {o.text: i for i, o in enumerate(opts) if "Joined" in o.classes}
    for o in opts:
        o.prefix_index = count
        for k in range(len(o.text) - 1, 1, -1):
            j = joined_rows.get(o.text[:k])
            if j is not None:
                o.prefix_index = j
                break

    # Implications.
    t.implies = {}
    for lang, trig, imp, rule, conds, line in d.implies:
        if lang != "common" and lang not in lang_bit:
            ctx.error(line, "unknown language %s" % lang)
            continue
        refs = []
        for text in [trig, imp] + conds:
            if text not in index:
                ctx.error(line, "implies names no option: %s" % text)
                refs.append(None)
            else:
                refs.append(index[text])
        if None in refs:
            continue
        for text in [imp] + conds:
            if opts[index[text]].var is None:
                ctx.error(line, "%s needs a variable to be implied or tested" % text)
        if lang == "common" and "Common" not in opts[index[trig]].classes:
            # The common relations run from the common option handler, which
            # sees Common rows only.
            ctx.error(line, "%s triggers a common implication but is not Common" % trig)
        if lang != "common":
            for text in (trig, imp):
                if lang not in opts[index[text]].langs:
                    ctx.error(line, "%s is not a %s option" % (text, lang))
        t.implies.setdefault(lang, []).append((refs[0], refs[1], IMPLY_RULES[rule], refs[2:]))

    # Copies to and from the preprocessor's options: one field per option,
    # one option per field, each an integer variable.
    t.cpp = []
    cpp_seen = {}
    for text, field, store, line in d.cpp:
        if text not in index:
            ctx.error(line, "cpp names no option: %s" % text)
            continue
        o = opts[index[text]]
        if o.var is None or (o.kind or "Int") not in ("Int", "Enum") or "Wide" in o.traits:
            ctx.error(line, "%s needs an int variable to copy to the preprocessor" % text)
            continue
        for key in (text, field):
            if key in cpp_seen:
                ctx.error(line, "%s is copied twice (line %d)" % (key, cpp_seen[key]))
            cpp_seen[key] = line
        t.cpp.append((o, field, store))

    t.opts = opts
    t.enums = d.enums
    t.langs = d.langs
    t.index = index
    for e in d.enums:
        if not e.used:
            ctx.error(e.line, "enumeration %s is used by no option" % e.name)
    return t


def var_ctype(o):
    kind = o.kind or "Int"
    if kind == "String":
        return "const char *"
    if kind == "Deferred":
        return "void *"
    if kind == "Size" or "Wide" in o.traits:
        return "int64_t"
    return "int"


# ---------------------------------------------------------------- counts


def measure(t):
    """Counts of the table, by the keys that expect/partial lines use."""
    c = {}
    opts = t.opts

    def n(pred):
        return sum(1 for o in opts if pred(o))

    c["rows"] = len(opts)
    for cl in CLASS_BITS:
        c["class-" + cl] = n(lambda o: cl in o.classes)
    for tr in TRAIT_BITS:
        c["trait-" + tr] = n(lambda o: tr in o.traits)
    for k in (1, 2, 3):
        c["trait-Args%d" % k] = n(lambda o: o.extra_args == k)
    for lang in t.langs:
        c["lang-" + lang] = n(lambda o: lang in o.langs)
    cnt = len(opts)
    c["alias-ignore"] = n(lambda o: o.alias_index == cnt + 2)
    c["alias-warn-removed"] = n(lambda o: o.alias_index == cnt + 3)
    c["alias-with-args"] = n(lambda o: o.alias_index < cnt and o.alias_arg is not None)
    c["alias-plain"] = n(lambda o: o.alias_index < cnt and o.alias_arg is None)
    c["negation-self"] = sum(1 for i, o in enumerate(opts) if o.negation_index == i)
    c["negation-cycle"] = n(lambda o: o.negation_index >= 0) - c["negation-self"]
    c["missing-arg"] = n(lambda o: o.missing is not None)
    c["use-warning"] = n(lambda o: o.use_warning is not None)
    c["enums"] = len(t.enums)
    for k in KINDS:
        c["kind-" + k] = n(lambda o: o.var is not None and (o.kind or "Int") == k)
    c["variables"] = n(lambda o: o.var is not None)
    c["distinct-variables"] = len(t.vars)
    c["named-vars"] = len(t.cl_vars)
    c["nonzero-init"] = sum(1 for v in t.vars.values() if v["init"] not in (None, 0, ""))
    c["help"] = n(lambda o: o.help is not None)
    c["range"] = n(lambda o: o.range is not None)
    c["url-rows"] = n(lambda o: any(o.urls))
    c["url-main"] = n(lambda o: o.urls[0] is not None)
    # Rows that answer otherwise under the D or the Fortran bit, and those
    # that answer only then.
    for slot, lang in ((1, "D"), (2, "Fortran")):
        c["url-" + lang] = n(lambda o: o.urls[slot] is not None and o.urls[slot] != o.urls[0])
        c["url-%s-only" % lang] = n(lambda o: o.urls[slot] is not None and o.urls[0] is None)
    c["prefix"] = n(lambda o: o.prefix_index != cnt)
    c["joined-undocumented-only"] = n(
        lambda o: o.flags & PLACEHOLDER_MASK == PLACEHOLDER_FLAGS
    )
    # Rows that keep only their last use when pruned, whatever the argument.
    c["joined-self-no-negative"] = sum(
        1 for i, o in enumerate(opts)
        if o.negation_index == i and "Joined" in o.classes and "RejectNegative" in o.traits)
    c["implies-common"] = len(t.implies.get("common", []))
    c["cpp-copies"] = len(t.cpp)
    for lang in t.langs:
        c["implies-" + lang] = len(t.implies.get(lang, []))
    return c


def check_counts(d, t, ctx):
    got = measure(t)
    notes = []
    for head, key, want, line in d.expect:
        if key not in got:
            ctx.error(line, "unknown count %s" % key)
            continue
        have = got[key]
        if head == "expect" and have != want:
            ctx.error(line, "%s: the table has %d, expected %d" % (key, have, want))
        elif head == "expect-rule" and have != want:
            notes.append("%s: %d by the rule, %d by the stated count; the rule holds" % (key, have, want))
        elif head == "partial":
            if have > want:
                ctx.error(line, "%s: %d rows given, more than the %d of the full table" % (key, have, want))
            elif have < want:
                notes.append("%s: %d of %d given, %d not given" % (key, have, want, want - have))
    return notes


# ---------------------------------------------------------------- output


def cstr(s):
    if s is None:
        return "nullptr"
    out = ['"']
    for ch in s.encode("utf-8"):
        c = chr(ch)
        if c in '"\\':
            out.append("\\" + c)
        elif c == "\t":
            out.append("\\t")
        elif c == "?":
            out.append("\\?")  # never a trigraph
        elif 32 <= ch < 127:
            out.append(c)
        else:
            out.append("\\%03o" % ch)
    out.append('"')
    return "".join(out)


HEADER = "// Generated by options/gen_options.py from options/options.def: do not edit.\n"


def write_codes(t):
    out = [HEADER, "#ifndef OPTIONS_OPTION_CODES_H\n#define OPTIONS_OPTION_CODES_H\n\n"]
    out.append("// Row numbers of cl_options, then the special option indices.\n")
    out.append("enum opt_code : unsigned {\n")
    for i, o in enumerate(t.opts):
        out.append("  %s = %d, // %s\n" % (o.code, i, o.text.replace("\\", "\\\\")))
    c = t.count
    for k, name in enumerate(
        ["OPTIDX_COUNT", "OPTIDX_UNKNOWN", "OPTIDX_IGNORE", "OPTIDX_WARN_REMOVED",
         "OPTIDX_PROGRAM_NAME", "OPTIDX_INPUT_FILE"]
    ):
        out.append("  %s = %d,\n" % (name, c + k))
    out.append("};\n\n// Rows of cl_enums.\nenum cl_enum_index : unsigned {\n")
    for i, e in enumerate(t.enums):
        out.append("  CLENUM_%s = %d,\n" % (e.name, i))
    out.append("};\n\n// Accessors of the enumeration variables (the set_fn/get_fn of cl_enums).\n")
    for e in t.enums:
        out.append("void cl_enum_%s_set(void *var, int value);\n" % e.name)
        out.append("int cl_enum_%s_get(const void *var);\n" % e.name)
    out.append("\nconstexpr unsigned CL_LANG_COUNT = %d;\n" % len(t.langs))
    out.append("constexpr unsigned CL_ENUMS_COUNT = %d;\n" % len(t.enums))
    out.append("constexpr unsigned CL_VARS_COUNT = %d;\n" % len(t.cl_vars))
    out.append("\n// A row whose flags under this mask are exactly CL_PLACEHOLDER_FLAGS is a\n")
    out.append("// placeholder, whose matches are no options at all.\n")
    out.append("constexpr unsigned CL_PLACEHOLDER_MASK = 0x%x;\n" % PLACEHOLDER_MASK)
    out.append("constexpr unsigned CL_PLACEHOLDER_FLAGS = 0x%x;\n" % PLACEHOLDER_FLAGS)
    out.append("\n#endif\n")
    return "".join(out)


def write_record(t):
    out = [HEADER, "#ifndef OPTIONS_OPTIONS_RECORD_H\n#define OPTIONS_OPTIONS_RECORD_H\n\n"]
    out.append("#include <cstdint>\n\n")
    out.append("// Every option setting of a program: the named variables, then one\n")
    out.append("// variable per option variable of the table, then the fast-math markers.\n")
    out.append("struct tolvar_options {\n")
    for ctype, name, n, _ in t.record:
        sep = "" if ctype.endswith("*") else " "
        out.append("  %s%s%s%s;\n" % (ctype, sep, name, "[%d]" % n if n > 1 else ""))
    out.append("};\n\n#endif\n")
    return "".join(out)


def write_tables(t):
    out = [HEADER, "\n#include <cstddef>\n\n"]
    out.append('#include "options/option_table.h"\n#include "options/option_state.h"\n')
    out.append('#include "options/option_urls.h"\n#include "options/option_implications.h"\n\n')
    out.append("static_assert(sizeof(tolvar_options) < 0xffff, \"16-bit variable offsets\");\n")
    # The bit values written below are this script's; the names are the
    # header's. They must agree.
    for name, bit in CLASS_BITS.items():
        out.append("static_assert(%s == 0x%x, \"class bit\");\n" % (CLASS_CONSTANTS[name], bit))
    for name, bit in TRAIT_BITS.items():
        out.append("static_assert(%s == 0x%x, \"trait bit\");\n" % (TRAIT_CONSTANTS[name], bit))
    out.append("static_assert(OPTF_LANG_MASK == 0x%x, \"language bits\");\n" % ((1 << MAX_LANGS) - 1))
    for i, kind in enumerate(KINDS):
        out.append("static_assert(%s == %d, \"variable kind\");\n" % (KIND_CONSTANTS[kind], i))
    out.append("\n")
    out.append("const char *const lang_names[] = {\n")
    for lang in t.langs:
        out.append("  %s,\n" % cstr(lang))
    out.append("};\nconst unsigned cl_lang_count = %d;\n\n" % len(t.langs))

    # Enumerations.
    for e in t.enums:
        out.append("static const cl_enum_arg cl_enum_%s_data[] = {\n" % e.name)
        for text, value, group, flags in e.values:
            out.append("  {%s, %d, 0x%x},\n" % (cstr(text), value, flags | (group << 2)))
        out.append("  {nullptr, 0, 0},\n};\n")
    out.append("\n#define CL_ENUM_ACCESSORS(NAME) \\\n")
    out.append("  void cl_enum_##NAME##_set(void *var, int value) { *static_cast<int *>(var) = value; } \\\n")
    out.append("  int cl_enum_##NAME##_get(const void *var) { return *static_cast<const int *>(var); }\n")
    for e in t.enums:
        out.append("CL_ENUM_ACCESSORS(%s)\n" % e.name)
    out.append("#undef CL_ENUM_ACCESSORS\n\nconst cl_enum cl_enums[] = {\n")
    for e in t.enums:
        out.append(
            "  {%s, %s, cl_enum_%s_data, sizeof(int), cl_enum_%s_set, cl_enum_%s_get},\n"
            % (cstr(e.help), cstr(e.error), e.name, e.name, e.name)
        )
    out.append("};\nconst unsigned cl_enums_count = %d;\n\n" % len(t.enums))

    # Named variables.
    out.append("const cl_var cl_vars[] = {\n")
    for name in t.cl_vars:
        out.append("  {%s, offsetof(tolvar_options, %s)},\n" % (cstr(name), name))
    out.append("  {nullptr, 0},\n};\n\n")

    # Rows.
    out.append("#define NOVAR 0xffff\n#define VAR(NAME) offsetof(tolvar_options, NAME)\n")
    out.append("const cl_option cl_options[] = {\n")
    for o in t.opts:
        fields = [
            cstr(o.text), cstr(o.help), cstr(o.missing), cstr(o.use_warning),
            cstr(o.alias_arg), cstr(o.alias_neg_arg),
            str(o.alias_index), str(o.prefix_index), str(len(o.text) - 1),
            str(o.negation_index), "0x%x" % o.flags, "0x%x" % o.trait_bits,
            "VAR(%s)" % o.var if o.var else "NOVAR", str(o.enum_index),
            str(o.kind_index), str(o.kind_value),
            str(o.range[0]) if o.range else "-1", str(o.range[1]) if o.range else "-1",
        ]
        out.append("  {%s},\n" % ", ".join(fields))
    out.append("};\n#undef VAR\n#undef NOVAR\nconst unsigned cl_options_count = %d;\n\n" % t.count)

    # Initial image, member by member in record order.
    out.append("const tolvar_options global_options_init = {\n")
    for ctype, name, n, init in t.record:
        if isinstance(init, Str):
            value = cstr(init)
        elif ctype.endswith("*"):
            value = "nullptr"
        elif ctype == "bool":
            value = "true" if init else "false"
        elif ctype == "int64_t" and init == -(2**63):
            value = "INT64_MIN"
        else:
            value = str(init)
            if ctype in ("uint64_t", "unsigned int"):
                value += "u"
            elif ctype == "int64_t":
                value = "INT64_C(%s)" % init
        if n > 1:
            value = "{" + ", ".join([value] * n) + "}"
        out.append("  %s, // %s\n" % (value, name))
    out.append("};\n\n")

    # URL suffixes, sparse by option index.
    out.append("const cl_option_url cl_option_urls[] = {\n")
    n_urls = 0
    for i, o in enumerate(t.opts):
        if any(o.urls):
            n_urls += 1
            out.append("  {%d, %s, %s, %s},\n" % (i, cstr(o.urls[0]), cstr(o.urls[1]), cstr(o.urls[2])))
    if not n_urls:
        out.append("  {0, nullptr, nullptr, nullptr},\n")
    out.append("};\nconst unsigned cl_option_urls_count = %d;\n\n" % n_urls)

    # Implications.
    conds = []
    sets = []
    for key in ["common"] + t.langs:
        rows = t.implies.get(key, [])
        name = "implications_" + re.sub(r"[^A-Za-z0-9]", "_", key.replace("+", "X"))
        if rows:
            out.append("static const option_implication %s[] = {\n" % name)
            for trig, imp, rule, cond in rows:
                out.append("  {%d, %d, %d, %d, %d},\n" % (trig, imp, rule, len(conds), len(cond)))
                conds.extend(cond)
            out.append("};\n")
            sets.append("  {%s, %d},\n" % (name, len(rows)))
        else:
            sets.append("  {nullptr, 0},\n")
    out.append("const unsigned short option_implication_conditions[] = {\n  ")
    out.append(", ".join(str(c) for c in conds) or "0")
    out.append("\n};\n")
    out.append("// The common relations, then those of each language in bit order.\n")
    out.append("const option_implication_set option_implication_sets[] = {\n")
    out.extend(sets)
    out.append("};\n")
    return "".join(out)


def write_cpp_copies(t):
    out = [HEADER, "\n"]
    out.append('#include "options/cpp_option_copies.h"\n\n')
    out.append('#include "options/option_codes.h"\n#include "options/options_record.h"\n')
    out.append('#include "preprocessor/cpp_reader.h"\n\n')
    for o, field, store in t.cpp:
        size = "sizeof(int)" if store == "Int" else "1"
        out.append("static_assert(sizeof(cpp_options::%s) == %s, \"%s holds %s\");\n"
                   % (field, size, field, o.text))
    out.append("\nvoid cpp_handle_option_auto(const tolvar_options *opts, size_t scode,\n"
               "                            cpp_options *cpp_opts) {\n")
    if not t.cpp:
        out.append("  (void)opts;\n  (void)cpp_opts;\n")
    out.append("  switch (scode) {\n")
    for o, field, store in t.cpp:
        dst, src = "cpp_opts->" + field, "opts->" + o.var
        if store == "Int":
            value = src
        elif store == "Bool":
            value = "%s != 0" % src
        else:
            value = "static_cast<decltype(%s)>(static_cast<unsigned char>(%s))" % (dst, src)
        out.append("  case %s:\n    %s = %s;\n    break;\n" % (o.code, dst, value))
    out.append("  default:\n    break;\n  }\n}\n\n")
    out.append("void init_global_opts_from_cpp(tolvar_options *opts, const cpp_options *cpp_opts) {\n")
    if not t.cpp:
        out.append("  (void)opts;\n  (void)cpp_opts;\n")
    for o, field, store in t.cpp:
        out.append("  opts->%s = cpp_opts->%s;\n" % (o.var, field))
    out.append("}\n")
    return "".join(out)


def write_report(notes):
    lines = ["Option definitions: columns not given in full\n"]
    lines.extend("  %s\n" % n for n in notes)
    return "".join(lines)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: gen_options.py DEFINITIONS OUTPUT_DIR\n")
        return 2
    path, outdir = argv[1], argv[2]
    ctx = Ctx(path)
    try:
        d = parse(path, ctx)
    except OSError as e:
        sys.stderr.write("%s: error: %s\n" % (path, e.strerror))
        return 1
    except UnicodeDecodeError as e:
        sys.stderr.write("%s: error: not UTF-8 text (byte %d)\n" % (path, e.start))
        return 1
    rule_notes = apply_rules(d, ctx) if not ctx.errors else []
    t = check(d, ctx) if not ctx.errors else None
    notes = check_counts(d, t, ctx) + rule_notes if not ctx.errors else []
    if ctx.errors:
        for e in ctx.errors:
            sys.stderr.write(e + "\n")
        sys.stderr.write("%s: %d error(s); no tables written\n" % (path, len(ctx.errors)))
        return 1
    files = {
        "option_codes.h": write_codes(t),
        "options_record.h": write_record(t),
        "option_tables.cc": write_tables(t),
        "cpp_option_copies.cc": write_cpp_copies(t),
        "options_not_given.txt": write_report(notes),
    }
    os.makedirs(outdir, exist_ok=True)
    for name, text in files.items():
        target = os.path.join(outdir, name)
        # Unchanged outputs keep their time stamps, so nothing recompiles.
        try:
            with open(target, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        tmp = target + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

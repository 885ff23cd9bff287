#!/usr/bin/env python3
"""The option generator on small definition files of its own: it refuses bad
definitions and writes nothing for them, and what it writes for good ones
holds the rows, enumerations, record and report they describe.

Usage: gen_options_test.py PATH/TO/gen_options.py [C++ COMPILER]
With a compiler, the generated tables must also compile against the
repository's headers.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import watched_scratch  # noqa: E402

GEN = None  # the generator under test, from the command line
CXX = None  # a C++ compiler, when given

GOOD = """\
language C
language Fortran
enum color Error("unknown colour %qs")
  value never 0
  value always 1
var counter int 0
expect rows 4
option --help Driver
option -Wall C Var(opt_Wall)
option -fcolor= Joined Var(opt_color) Enum(color)
option -w C Alias(-Wall)
"""

# (name, definitions, text the error must contain, line of the error or None)
BAD = [
    ("unsorted", GOOD.replace("option --help Driver\n", "").replace(
        "option -w C", "option --help Driver\noption -w C"), "unsorted option --help", 10),
    ("duplicate", GOOD + "option -w C\n", "duplicate option -w", 12),
    ("dangling alias", GOOD.replace("Alias(-Wall)", "Alias(-Wnone)"),
     "names no option: -Wnone", 11),
    ("alias of an alias", GOOD + "option -x Alias(-w)\n", "itself an alias", 12),
    ("alias with a variable", GOOD.replace("Alias(-Wall)", "Alias(-Wall) Var(v)"),
     "has no variable of its own", 11),
    ("unknown attribute", GOOD.replace("option -Wall C", "option -Wall C Colour"),
     "unknown option attribute Colour", 9),
    ("unknown keyword", GOOD + "flag -x\n", "unknown keyword flag", 12),
    ("unterminated string", GOOD.replace('Error("unknown colour %qs")', 'Error("oops'),
     "unterminated string", 3),
    ("unclosed parenthesis", GOOD.replace("Alias(-Wall)", "Alias(-Wall"), "unclosed", 11),
    ("unknown enumeration", GOOD.replace("Enum(color)", "Enum(colour)"),
     "unknown enumeration colour", 10),
    ("count", GOOD.replace("expect rows 4", "expect rows 5"),
     "rows: the table has 4, expected 5", 7),
    ("cancel chain", GOOD.replace("option -Wall C", "option -Wall C Negative(--help)"),
     "ends without a cycle", 9),
    ("dangling negative", GOOD.replace("option -Wall C", "option -Wall C Negative(-q)"),
     "names no option: -q", 9),
    ("param rules", GOOD + "option --param=x= Joined\n", "Params, Joined and RejectNegative", 12),
    ("shared variable types", GOOD.replace("option -w C Alias(-Wall)",
     "option -w C Var(opt_Wall) String Separate"), "not its type", 11),
    ("ignored alias with arguments", GOOD + "option -x Ignore Alias(-Wall)\n",
     "two alias attributes", 12),
    ("implied option without variable",
     GOOD + "implies common -Wall --help\n", "needs a variable", 12),
    ("common implication of a row that is not Common",
     GOOD + "implies common -Wall -Wall\n", "not Common", 12),
    ("implication of the wrong language",
     GOOD + "implies Fortran -Wall -Wall\n", "not a Fortran option", 12),
    ("bad URL", GOOD.replace("option --help Driver", 'option --help Driver Url("x")'),
     "is not manual/Page.html#index-anchor", 8),
    ("bad integer", GOOD.replace("var counter int 0", "var counter int zero"),
     "not an integer", 6),
    # A second value of a one-value attribute would silently replace the first.
    ("class given twice", GOOD.replace("option --help Driver", "option --help Driver Driver"),
     "Driver given twice", 8),
    ("range given twice", GOOD.replace("Var(opt_Wall)", "Var(opt_Wall) Range(0, 1) Range(0, 2)"),
     "Range given twice", 9),
    ("URL given twice", GOOD.replace(
        "option --help Driver",
        'option --help Driver Url("tolvar/A.html#index-help") Url("tolvar/B.html#index-help")'),
     "Url given twice", 8),
    ("enumeration message given twice", GOOD.replace(
        'Error("unknown colour %qs")', 'Error("unknown colour %qs") Error("bad %qs")'),
     "Error given twice", 3),
    ("enumeration value outside 32 bits", GOOD.replace("value always 1", "value always 4294967296"),
     "outside 32 bits", 5),
    ("not UTF-8", GOOD.encode() + b"# \xff\n", "not UTF-8", None),
]



BAD += [
    ("partial count above the full one", GOOD.replace("expect rows 4", "partial lang-C 1"),
     "lang-C: 2 rows given, more than the 1 of the full table", 7),
    ("unknown count", GOOD.replace("expect rows 4", "expect leaves 4"), "unknown count leaves", 7),
    ("enumeration nobody uses", GOOD + 'enum spare\n  value x 0\n', "used by no option", 12),
    ("set enumeration without EnumSet", GOOD.replace(
        "  value always 1\n", "  value always 1 Group(1)\n").replace(
        "  value never 0\n", "  value never 0 Group(1)\n"), "EnumSet goes with", 10),
    ("var-option without a variable", GOOD + "var-option --help\n", "no such option", 12),
    ("option text without dash", GOOD.replace("option --help Driver", "option help Driver"),
     "must start with '-'", 8),
    ("preprocessor copy of no option", GOOD + "cpp -Wnone undef_warning\n",
     "cpp names no option: -Wnone", 12),
    ("preprocessor copy without a variable", GOOD + "cpp --help undef_warning\n",
     "needs an int variable", 12),
    ("option copied twice", GOOD + "cpp -Wall undef_warning\ncpp -Wall comment_warning\n",
     "-Wall is copied twice (line 12)", 13),
    ("field copied twice", GOOD + "cpp -Wall undef_warning\ncpp -fcolor= undef_warning\n",
     "undef_warning is copied twice (line 12)", 13),
    ("unknown preprocessor store", GOOD + "cpp -Wall undef_warning Short\n",
     "unknown preprocessor store Short", 12),
]

BAD += [
    ("rule adding nothing", GOOD + 'rule Warning Prefix("-q")\n', "rule adds Warning to no row", 12),
    ("rule naming no option", GOOD + 'rule Warning Text("-Wal")\n', "rule names no option: -Wal", 12),
    ("unknown rule condition", GOOD + 'rule Warning Suffix("l")\n', "unknown rule condition Suffix", 12),
    ("rule adding a variable", GOOD + 'rule Var(x) Prefix("-W")\n', "a rule adds a language", 12),
    ("rule testing an unknown mark", GOOD + "rule Warning Has(Colour)\n", "names no language", 12),
    ("rule with a quoted mark", GOOD + 'rule Warning Has("C")\n', "Has takes bare names", 12),
]

# Columns that rules decide, each rule seeing what the earlier ones added.
RULES = """\
language C
language Fortran
expect-rule class-Warning 3
expect-rule negation-self 3
option -Wall
option -Werror
option -Werror= Joined
option -Wextra Fortran
option -Wno-frame
option -fcommon
option -fdoc UrlF("ostrel/x.html#index-fdoc")
option -fpic Negative(-fpie)
option -fpie Negative(-fpic)
option -std=c99
rule RejectNegative Prefix("-Wno-", "-std=")
rule Negative(self) Prefix("-f", "-W") Lacks(Joined, RejectNegative)
rule Warning Prefix("-W") NotText("-Werror", "-Werror=")
rule C Prefix("-std=c")
rule Fortran Has(UrlF)
rule Common Has(Warning) Lacks(C, Fortran)
rule Var(own) Prefix("-fc", "-std=")
rule Var(own) Has(Cpp)
cpp -Wextra comment_warning
"""


class Rules(unittest.TestCase):
    def test_rules_decide_the_columns_and_are_reported(self):
        with tempfile.TemporaryDirectory() as tmp:
            p, _, out = run(GEN, RULES, tmp, "rules")
            self.assertEqual(p.returncode, 0, p.stderr)
            with open(os.path.join(out, "option_tables.cc"), encoding="utf-8") as f:
                table = f.read()
            with open(os.path.join(out, "options_not_given.txt"), encoding="utf-8") as f:
                report = f.read()
        table = table[table.index("const cl_option cl_options[] = {"):]
        table = table[:table.index("};")]
        rows = {}
        order = []
        for m in re.finditer(r"^  \{(.*)\},$", table, re.M):
            row = dict(zip(ROW_FIELDS, split_fields(m.group(1))))
            order.append(row["text"].strip('"'))
            rows[order[-1]] = row
        flags = {t: int(r["flags"], 16) for t, r in rows.items()}
        warning, common, lang_c = 0x20000, 0x200000, 0x1
        self.assertEqual([t for t in order if flags[t] & warning],
                         ["-Wall", "-Wextra", "-Wno-frame"])
        # A row of a language is not Common.
        self.assertEqual([t for t in order if flags[t] & common], ["-Wall", "-Wno-frame"])
        self.assertEqual([t for t in order if flags[t] & lang_c], ["-std=c99"])
        # A Fortran documentation link as a condition.
        self.assertEqual([t for t in order if flags[t] & 0x2], ["-Wextra", "-fdoc"])
        self.assertEqual([t for t in order if int(rows[t]["traits"], 16) & 0x80],
                         ["-Wno-frame", "-std=c99"])
        # Self-cancelling: no argument, a negative form, no cycle of its own.
        self.assertEqual([t for t in order if rows[t]["negation_index"] == str(order.index(t))],
                         ["-Wall", "-Werror", "-Wextra", "-fcommon", "-fdoc"])
        self.assertEqual(rows["-fpic"]["negation_index"], str(order.index("-fpie")))
        # A variable named after its option.
        self.assertEqual(rows["-fcommon"]["var"], "VAR(opt_fcommon)")
        self.assertEqual(rows["-std=c99"]["var"], "VAR(opt_std_eq_c99)")
        self.assertEqual(rows["-Wall"]["var"], "NOVAR")
        # Copied to the preprocessor, so it has one.
        self.assertEqual(rows["-Wextra"]["var"], "VAR(opt_Wextra)")
        self.assertNotIn("class-Warning", report)
        self.assertIn("  negation-self: 5 by the rule, 3 by the stated count; the rule holds\n",
                      report)
        self.assertIn("  rule of line 17 adds Warning to 3 rows\n", report)


# A definitions file that exercises every column the generator writes.
RICH = """\
language C
language Fortran
enum color Error("unknown colour %qs") Help("Colours:")
  value never 0 Canonical
  value always 1
enum parts
  value left 1 Group(1)
  value right 2 Group(2)
  value both 3 Group(2)
var first_named int 7
var-option -fcolor=
var flags uint64 0
tail-var tail_marker bool 1
expect rows 10
expect class-Joined 4
expect-rule prefix 3
partial lang-C 5
implies common -Wall -Wextra Bool
expect cpp-copies 3
cpp -Wall comment_warning
cpp -Wextra cxx11_compat_warning Bool
cpp -fcolor= normalize_warning_level Int
option -O Joined Common
option -Ofast Common
option -Wall C Common Var(opt_Wall) Help("Enable most warnings.") Url("tolvar/Warning-Options.html#index-Wall")
option -Wextra C Var(opt_Wextra) Init(2)
option -Z Driver Separate Args(2)
option -fcolor= Joined Var(opt_color) Enum(color) MissingArg("no colour after %qs")
option -fparts= Joined Var(opt_parts) Enum(parts) EnumSet
option -fpic Negative(-fpie) Var(opt_pic) Equals(1)
option -fpie Negative(-fpic) Var(opt_pic) Equals(2)
option -fpos= Joined Alias(-fcolor=, "always", "never")
"""


def run(gen, text, tmp, name):
    path = os.path.join(tmp, name.replace(" ", "_") + ".def")
    out = os.path.join(tmp, name.replace(" ", "_") + ".out")
    with open(path, "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode())
    p = subprocess.run([sys.executable, GEN, path, out], capture_output=True, text=True)
    return p, path, out


def split_fields(text):
    """The top-level fields of one initializer row, strings kept whole."""
    fields, cur, in_str, i = [], "", False, 0
    while i < len(text):
        c = text[i]
        if in_str:
            cur += c
            if c == "\\":
                cur += text[i + 1]
                i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            in_str = True
            cur += c
        elif c == ",":
            fields.append(cur.strip())
            cur = ""
        else:
            cur += c
        i += 1
    fields.append(cur.strip())
    return fields


ROW_FIELDS = ["text", "help", "missing", "use_warning", "alias_arg", "alias_neg_arg",
              "alias_index", "prefix_index", "text_len", "negation_index", "flags",
              "traits", "var", "enum_index", "kind", "kind_value", "range_low", "range_high"]


class Refusals(unittest.TestCase):
    def test_good_input_is_accepted(self):
        with tempfile.TemporaryDirectory() as tmp:
            p, _, out = run(GEN, GOOD, tmp, "good")
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(sorted(os.listdir(out)), [
                "cpp_option_copies.cc", "option_codes.h", "option_tables.cc",
                "options_not_given.txt", "options_record.h"])

    def test_bad_input_is_refused_with_its_line_and_nothing_written(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, text, message, line in BAD:
                with self.subTest(name):
                    p, path, out = run(GEN, text, tmp, name)
                    # An error of the whole file has no line.
                    where = "%s:%d: error: " % (path, line) if line else "%s: error: " % path
                    self.assertNotEqual(p.returncode, 0)
                    self.assertIn(where + "", p.stderr)
                    self.assertIn(message, p.stderr)
                    self.assertFalse(os.path.exists(out))

    def test_every_error_is_reported_at_once(self):
        text = GOOD.replace("Alias(-Wall)", "Alias(-Wnone)") + "flag -x\n"
        with tempfile.TemporaryDirectory() as tmp:
            p, path, _ = run(GEN, text, tmp, "two")
            self.assertIn("%s:12: error: unknown keyword flag" % path, p.stderr)
            # Checks of the table wait for a file that parses.
            self.assertIn("1 error(s)", p.stderr)


class Output(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        p, _, cls.out = run(GEN, RICH, cls.tmp.name, "rich")
        assert p.returncode == 0, p.stderr
        cls.stdout = p.stdout
        cls.files = {}
        for name in os.listdir(cls.out):
            with open(os.path.join(cls.out, name), encoding="utf-8") as f:
                cls.files[name] = f.read()
        table = cls.files["option_tables.cc"]
        body = table[table.index("const cl_option cl_options[] = {"):]
        body = body[:body.index("};")]
        cls.rows = {}
        cls.order = []
        for m in re.finditer(r"^  \{(.*)\},$", body, re.M):
            row = dict(zip(ROW_FIELDS, split_fields(m.group(1))))
            text = row["text"].strip('"')
            cls.rows[text] = row
            cls.order.append(text)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def index(self, text):
        return str(self.order.index(text))

    def test_rows_in_byte_order_with_codes(self):
        # "-Z" sorts before "-f" by bytes.
        self.assertEqual(self.order, ["-O", "-Ofast", "-Wall", "-Wextra", "-Z", "-fcolor=",
                                      "-fparts=", "-fpic", "-fpie", "-fpos="])
        codes = self.files["option_codes.h"]
        self.assertIn("  OPT_O = 0, // -O\n", codes)
        self.assertIn("  OPT_fcolor_eq = 5, // -fcolor=\n", codes)
        self.assertIn("  OPTIDX_COUNT = 10,\n  OPTIDX_UNKNOWN = 11,\n", codes)
        self.assertIn("CLENUM_parts = 1,", codes)
        self.assertIn("constexpr unsigned CL_LANG_COUNT = 2;", codes)
        self.assertIn("const unsigned cl_options_count = 10;", self.files["option_tables.cc"])

    def test_classes_languages_and_traits(self):
        self.assertEqual(self.rows["-Wall"]["flags"], "0x%x" % (0x1 | 0x200000))
        self.assertEqual(self.rows["-O"]["flags"], "0x%x" % (0x400000 | 0x200000))
        self.assertEqual(self.rows["-Z"]["flags"], "0x%x" % (0x80000 | 0x800000))
        # Two extra separate words sit above the disabled bit.
        self.assertEqual(self.rows["-Z"]["traits"], "0x4")
        self.assertEqual(self.rows["-Wall"]["text_len"], "4")

    def test_prefix_alias_and_negation_columns(self):
        count = "10"
        self.assertEqual(self.rows["-Ofast"]["prefix_index"], self.index("-O"))
        self.assertEqual(self.rows["-O"]["prefix_index"], count)
        self.assertEqual(self.rows["-fpos="]["alias_index"], self.index("-fcolor="))
        self.assertEqual(self.rows["-fpos="]["alias_arg"], '"always"')
        self.assertEqual(self.rows["-fpos="]["alias_neg_arg"], '"never"')
        self.assertEqual(self.rows["-Wall"]["alias_index"], count)
        self.assertEqual(self.rows["-fpic"]["negation_index"], self.index("-fpie"))
        self.assertEqual(self.rows["-fpie"]["negation_index"], self.index("-fpic"))
        self.assertEqual(self.rows["-Wall"]["negation_index"], "-1")

    def test_variables_kinds_and_texts(self):
        self.assertEqual(self.rows["-Wall"]["var"], "VAR(opt_Wall)")
        self.assertEqual(self.rows["-Z"]["var"], "NOVAR")
        # Both rows of the cancel pair store into one variable.
        self.assertEqual(self.rows["-fpic"]["var"], self.rows["-fpie"]["var"])
        self.assertEqual(self.rows["-fpie"]["kind"], "1")
        self.assertEqual(self.rows["-fpie"]["kind_value"], "2")
        self.assertEqual(self.rows["-fcolor="]["kind"], "6")
        self.assertEqual(self.rows["-fparts="]["enum_index"], "1")
        self.assertEqual(self.rows["-fparts="]["kind_value"], "1")
        self.assertEqual(self.rows["-Wall"]["help"], '"Enable most warnings."')
        self.assertEqual(self.rows["-fcolor="]["missing"], '"no colour after %qs"')

    def test_enumerations(self):
        table = self.files["option_tables.cc"]
        self.assertIn('  {"never", 0, 0x1},\n  {"always", 1, 0x0},\n', table)
        # Set groups sit above the two flag bits.
        self.assertIn('  {"both", 3, 0x8},\n', table)
        self.assertIn('{"Colours:", "unknown colour %qs", cl_enum_color_data,', table)

    def test_record_layout(self):
        record = self.files["options_record.h"]
        members = re.findall(r"^  (.*?);$", record, re.M)
        self.assertEqual(members, [
            "int first_named", "int opt_color", "uint64_t flags", "int opt_Wall",
            "int opt_Wextra", "int opt_parts", "int opt_pic", "bool tail_marker"])
        table = self.files["option_tables.cc"]
        self.assertIn("  7, // first_named\n", table)
        self.assertIn("  2, // opt_Wextra\n", table)
        self.assertIn("  true, // tail_marker\n", table)
        self.assertIn('{"first_named", offsetof(tolvar_options, first_named)},', table)

    def test_urls_and_implications(self):
        table = self.files["option_tables.cc"]
        self.assertIn('  {%s, "tolvar/Warning-Options.html#index-Wall", nullptr, nullptr},'
                      % self.index("-Wall"), table)
        self.assertIn("const unsigned cl_option_urls_count = 1;", table)
        self.assertIn("  {%s, %s, 1, 0, 0},\n" % (self.index("-Wall"), self.index("-Wextra")),
                      table)

    def test_preprocessor_copies(self):
        copies = self.files["cpp_option_copies.cc"]
        # Each stored its own way, and each checked against the field's size.
        self.assertIn("  case OPT_Wall:\n    cpp_opts->comment_warning = static_cast<decltype("
                      "cpp_opts->comment_warning)>(static_cast<unsigned char>(opts->opt_Wall));\n"
                      "    break;\n", copies)
        self.assertIn("  case OPT_Wextra:\n    cpp_opts->cxx11_compat_warning = "
                      "opts->opt_Wextra != 0;\n", copies)
        self.assertIn("  case OPT_fcolor_eq:\n    cpp_opts->normalize_warning_level = "
                      "opts->opt_color;\n", copies)
        self.assertIn("static_assert(sizeof(cpp_options::comment_warning) == 1,", copies)
        self.assertIn("static_assert(sizeof(cpp_options::normalize_warning_level) == sizeof(int),",
                      copies)
        self.assertIn("  opts->opt_Wextra = cpp_opts->cxx11_compat_warning;\n", copies)

    def test_report_of_what_is_not_given(self):
        # The report goes to its file only; the build output stays quiet.
        report = self.files["options_not_given.txt"]
        self.assertEqual(self.stdout, "")
        self.assertIn("  prefix: 1 by the rule, 3 by the stated count; the rule holds\n",
                      report)
        self.assertIn("  lang-C: 2 of 5 given, 3 not given\n", report)

    def test_unchanged_outputs_keep_their_time_stamps(self):
        path = os.path.join(self.out, "option_tables.cc")
        os.utime(path, (1000000, 1000000))
        p, _, _ = run(GEN, RICH, self.tmp.name, "rich")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(os.stat(path).st_mtime, 1000000)

    def test_tables_compile_against_the_headers(self):
        if not CXX:
            self.skipTest("no compiler given")
        root = os.path.dirname(os.path.dirname(os.path.abspath(GEN)))
        with tempfile.TemporaryDirectory() as tmp:
            p, _, out = run(GEN, RICH, tmp, "options")
            self.assertEqual(p.returncode, 0, p.stderr)
            # The generated headers are included as "options/...".
            include = os.path.join(tmp, "include")
            os.makedirs(include)
            os.rename(out, os.path.join(include, "options"))
            for source in ("option_tables.cc", "cpp_option_copies.cc"):
                c = subprocess.run([CXX, "-std=c++17", "-fsyntax-only", "-Wall", "-Werror",
                                    "-I", include, "-I", root,
                                    os.path.join(include, "options", source)],
                                   capture_output=True, text=True)
                self.assertEqual(c.returncode, 0, source + ": " + c.stderr)


if __name__ == "__main__":
    GEN = sys.argv[1]
    CXX = sys.argv[2] if len(sys.argv) > 2 else None
    watched_scratch.use()
    unittest.main(argv=sys.argv[:1])

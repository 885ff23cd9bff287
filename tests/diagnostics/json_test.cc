// Tests of the JSON model: member order, printing, escapes, and documents
// read back by an independent parser (python3's json module).
#include "diagnostics/json.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "diagnostics/pretty_print.h"
#include "tests/support/scratch_dir.h"

namespace {

// Prints into a fresh pretty_printer and returns the text; `formatted` selects the multi-line
// layout, the same one that dump(f, true) writes.
std::string print(const json::value &v, bool formatted) {
  pretty_printer pp;
  v.print(&pp, formatted);
  return pp_formatted_text(&pp);
}

// Setting a key that already exists replaces its value where the key stands and does not move it
// to the end, so "b" stays first after it becomes a string.
TEST(JsonObjectTest, KeysKeepInsertionOrderAndReplaceInPlace) {
  json::object obj;
  obj.set_integer("b", 1);
  obj.set_integer("a", 2);
  EXPECT_EQ(print(obj, false), "{\"b\": 1, \"a\": 2}");
  // The old value is deleted (the sanitizer build sees a leak otherwise).
  obj.set_string("b", "x");
  EXPECT_EQ(print(obj, false), "{\"b\": \"x\", \"a\": 2}");
  EXPECT_EQ(obj.get("b")->get_kind(), json::JSON_STRING);
  // Looking up a key that was never set gives null rather than failing.
  EXPECT_EQ(obj.get("c"), nullptr);
}

// Changing the caller's buffer after set_bool must not rename the member: "k" is still found and
// "z" is not.
TEST(JsonObjectTest, KeyIsCopied) {
  json::object obj;
  char key[] = "k";
  obj.set_bool(key, true);
  key[0] = 'z';
  EXPECT_NE(obj.get("k"), nullptr);
  EXPECT_EQ(obj.get("z"), nullptr);
}

// Builds a heap array of integer_number elements; each use below hands it straight to set or
// append.
json::array *int_array(std::initializer_list<long> values) {
  auto *arr = new json::array;
  for (long v : values)
    arr->append(new json::integer_number(v));
  return arr;
}

// Traced: `{"key": [` is nine characters, so in the formatted text the 1 sits at column 9, and the
// 2 on the next line is indented nine spaces to sit under it.
TEST(JsonPrintTest, CompactAndFormattedLayout) {
  json::object one;
  one.set("key", int_array({1, 2}));
  EXPECT_EQ(print(one, false), "{\"key\": [1, 2]}");
  // Members after the first line up one column in; a nested value's lines
  // line up under its first character.
  EXPECT_EQ(print(one, true), "{\"key\": [1,\n"
                              "         2]}");

  json::object two;
  two.set_integer("a", 1);
  json::array *nested = new json::array;
  nested->append(int_array({3, 4}));
  nested->append(new json::object);
  two.set("bb", nested);
  EXPECT_EQ(print(two, false), "{\"a\": 1, \"bb\": [[3, 4], {}]}");
  // In `"bb": [[` the inner 3 again lands at column 9, so 4 is indented nine spaces; `{}` is
  // indented eight, under the inner array's opening bracket.
  EXPECT_EQ(print(two, true), "{\"a\": 1,\n"
                              " \"bb\": [[3,\n"
                              "         4],\n"
                              "        {}]}");

  // Empty containers print as bare brackets even when formatted.
  EXPECT_EQ(print(json::array(), true), "[]");
  EXPECT_EQ(print(json::object(), true), "{}");
}

TEST(JsonPrintTest, Scalars) {
  struct {
    json::value *v;
    const char *text;
  } cases[] = {
      {new json::integer_number(-42), "-42"},
      {new json::integer_number(LONG_MIN), "-9223372036854775808"},
      {new json::float_number(0.5), "0.5"},
      {new json::float_number(1e20), "1e+20"},
      {new json::float_number(-0.0), "-0"},
      // JSON cannot spell these.
      {new json::float_number(NAN), "null"},
      {new json::float_number(INFINITY), "null"},
      {new json::float_number(-INFINITY), "null"},
      {new json::literal(true), "true"},
      {new json::literal(false), "false"},
      {new json::literal(json::JSON_NULL), "null"},
  };
  // Each case is heap-allocated, printed once and deleted; LONG_MIN must print all its digits,
  // -0.0 keeps its sign, and the non-finite values come out as null.
  for (auto &c : cases) {
    EXPECT_EQ(print(*c.v, false), c.text);
    delete c.v;
  }
}

TEST(JsonPrintTest, StringEscapes) {
  struct {
    std::string bytes;
    const char *text;
  } cases[] = {
      {std::string("\0\x01", 2), "\"\\u0000\\u0001\""},
      {"\b\t\n\f\r\"\\", "\"\\b\\t\\n\\f\\r\\\"\\\\\""},
      {"\x1f\x7f", "\"\\u001f\x7f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"", "\"\""},
      // Bytes that are not UTF-8 would make the document unreadable.
      {"a\xff", "\"a\\ufffd\""},
      {"\x80", "\"\\ufffd\""},
      {"\xc0\x80", "\"\\ufffd\\ufffd\""},
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"\xc3", "\"\\ufffd\""},
      {"\xe4\xb8x", "\"\\ufffd\\ufffdx\""},
  };
  for (auto &c : cases) {
    // The counted constructor is needed so the embedded NUL in the first case is kept.
    json::string s(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(print(s, false), c.text) << "bytes: " << c.bytes;
  }
  // Keys take the same escapes.
  json::object obj;
  obj.set_integer("a\"\n", 1);
  EXPECT_EQ(print(obj, false), "{\"a\\\"\\n\": 1}");
}

// Each body runs in a death-test child process and must end with an internal compiler error. The
// last case builds a JSON_ARRAY literal and prints it, and the death may come from either step.
TEST(JsonDeathTest, NullArgumentsAndBadLiteralsAreInternalErrors) {
  struct {
    const char *what;
    void (*body)();
  } cases[] = {
      {"null key", [] { json::object().set(nullptr, new json::literal(true)); }},
      {"null value", [] { json::object().set("k", nullptr); }},
      {"null key lookup", [] { json::object().get(nullptr); }},
      {"null element", [] { json::array().append(nullptr); }},
      {"null text", [] { json::string s(nullptr); }},
      {"null counted text", [] { json::string s(nullptr, 1); }},
      {"literal of another kind",
       [] {
         pretty_printer pp;
         json::literal(json::JSON_ARRAY).print(&pp, false);
       }},
  };
  for (auto &c : cases)
    EXPECT_DEATH(c.body(), "internal compiler error") << c.what;
}

TEST(JsonDumpTest, WritesToStreamAndFlushes) {
  json::array arr;
  arr.append(new json::string("x"));
  arr.append(new json::literal(json::JSON_NULL));
  char *buf = nullptr;
  size_t len = 0;
  // open_memstream updates buf and len only on fflush or fclose, and the check below reads them
  // before fclose, so dump must flush the stream itself.
  FILE *f = open_memstream(&buf, &len);
  arr.dump(f, true);
  EXPECT_EQ(std::string(buf, len), "[\"x\",\n null]");
  fclose(f);
  free(buf);
}

// ---- Round trip through python3's json module ----

// Builds random trees and, beside each, a canonical text of what a reader
// must find in it; python3 writes the same canonical text from the parse.
class tree_maker {
public:
  // With a fixed seed, mt19937 gives the same sequence of trees on every run.
  explicit tree_maker(unsigned seed) : m_rng(seed) {}

  json::value *make(int depth, std::string *canon) {
    // At depth 0 only kinds 0–6, the scalars, can be picked, which bounds the nesting; above it, 7
    // (array) and 8 (object) join. Strings take two of the slots. The canon is appended in the
    // same walk order that the Python canon uses.
    int kind = pick(depth > 0 ? 9 : 7);
    switch (kind) {
    case 0: {
      static const long edges[] = {0, -1, 1, LONG_MIN, LONG_MAX};
      // An edge value is picked one time in three; otherwise the value is a raw 32-bit draw, which
      // is never negative.
      long v = pick(3) == 0 ? edges[pick(5)] : static_cast<long>(m_rng());
      *canon += "i:" + std::to_string(v);
      return new json::integer_number(v);
    }
    case 1: {
      double v = random_double();
      *canon += float_canon(v);
      return new json::float_number(v);
    }
    case 2:
    case 3: {
      std::string s = random_utf8();
      *canon += "s:" + hex(s);
      return new json::string(s.data(), s.size());
    }
    case 4:
      *canon += "true";
      return new json::literal(true);
    case 5:
      *canon += "false";
      return new json::literal(false);
    case 6:
      *canon += "null";
      return new json::literal(json::JSON_NULL);
    case 7: {
      auto *arr = new json::array;
      *canon += "[";
      // Zero to four elements are added; the comma goes before every element but the first,
      // matching Python's ",".join.
      for (int n = pick(5), i = 0; i < n; i++) {
        if (i)
          *canon += ",";
        arr->append(make(depth - 1, canon));
      }
      *canon += "]";
      return arr;
    }
    default: {
      auto *obj = new json::object;
      *canon += "{";
      for (int n = pick(5), i = 0; i < n; i++) {
        // Distinct keys, so that every member is seen by the reader.
        std::string key = random_utf8() + "#" + std::to_string(i);
        if (key.find('\0') != std::string::npos)
          key.erase(0, key.find_last_of('\0') + 1);
        if (i)
          *canon += ",";
        *canon += hex(key) + "=";
        obj->set(key.c_str(), make(depth - 1, canon));
      }
      *canon += "}";
      return obj;
    }
    }
  }

private:
  // Returns a value in 0..n-1.
  int pick(int n) { return static_cast<int>(m_rng() % n); }

  // One time in four an edge value, one in four a small integer from -1000 to 999, and otherwise a
  // random 64-bit pattern, which can be a NaN, an infinity or a subnormal.
  double random_double() {
    switch (pick(4)) {
    case 0: {
      static const double edges[] = {0.0,        -0.0,   0.5,
                                     1e20,       NAN,    INFINITY,
                                     -INFINITY,  5e-324, 1.7976931348623157e308,
                                     123456789.0};
      return edges[pick(10)];
    }
    case 1:
      return static_cast<double>(pick(2000) - 1000);
    default: {
      // Two 32-bit draws fill the high and low halves; memcpy reinterprets the bits as a double.
      uint64_t bits = (static_cast<uint64_t>(m_rng()) << 32) | m_rng();
      double d;
      memcpy(&d, &bits, sizeof d);
      return d;
    }
    }
  }

  // What a reader makes of "%g": a whole number when it has no point or
  // exponent, else the nearest double.
  static std::string float_canon(double v) {
    // Non-finite values print as null, and null is what the reader sees.
    if (!std::isfinite(v))
      return "null";
    char text[64], out[80];
    // "%g" keeps six significant digits, so 123456789.0 prints as "1.23457e+08" and the reader
    // gets 123457000. With no point or exponent the reader makes an int, so -0.0 prints as "-0"
    // and its canon is i:0.
    snprintf(text, sizeof text, "%g", v);
    if (strpbrk(text, ".e") == nullptr) {
      snprintf(out, sizeof out, "i:%ld", strtol(text, nullptr, 10));
      return out;
    }
    snprintf(out, sizeof out, "f:%.17g", strtod(text, nullptr));
    return out;
  }

  // Picks zero to seven code points from a set covering the escaped characters, NUL, each UTF-8
  // length boundary and U+10FFFF; it has no surrogates, so the result is valid UTF-8.
  std::string random_utf8() {
    static const unsigned points[] = {'a',    'Z',     ' ',     '"',     '\\',   '/',
                                      0,      1,       '\b',    '\t',    '\n',   0x1f,
                                      0x7f,   0xe9,    0x7ff,   0x800,   0x4e00, 0xfeff,
                                      0xffff, 0x10000, 0x1f600, 0x10ffff};
    std::string s;
    for (int n = pick(8), i = 0; i < n; i++)
      append_utf8(&s, points[pick(sizeof points / sizeof points[0])]);
    return s;
  }

  // Encodes a code point in one to four bytes by range; e.g. 0xe9 gives 0xc0|3 = 0xc3, then
  // 0x80|0x29 = 0xa9.
  static void append_utf8(std::string *s, unsigned c) {
    if (c < 0x80) {
      *s += static_cast<char>(c);
    } else if (c < 0x800) {
      *s += static_cast<char>(0xc0 | (c >> 6));
      *s += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      *s += static_cast<char>(0xe0 | (c >> 12));
      *s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      *s += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      *s += static_cast<char>(0xf0 | (c >> 18));
      *s += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      *s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      *s += static_cast<char>(0x80 | (c & 0x3f));
    }
  }

  // Lowercase, two digits per byte, as Python's bytes.hex writes them, so strings compare byte for
  // byte whatever escapes the printer used; "é" gives "c3a9".
  static std::string hex(const std::string &s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  }

  std::mt19937 m_rng;
};

// object_pairs_hook keeps the members as an ordered list of pairs, so the canon lists them in
// document order. Strict UTF-8 decoding makes any invalid byte stop the script.
const char reader_script[] = R"(import json, sys
def canon(v):
    if v is None: return "null"
    if v is True: return "true"
    if v is False: return "false"
    if isinstance(v, int): return "i:%d" % v
    if isinstance(v, float): return "f:%.17g" % v
    if isinstance(v, str): return "s:" + v.encode("utf-8").hex()
    if isinstance(v, list): return "[" + ",".join(canon(e) for e in v) + "]"
    return "{" + ",".join(k.encode("utf-8").hex() + "=" + canon(e) for k, e in v.pairs) + "}"
class members:
    def __init__(self, pairs): self.pairs = pairs
d, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    with open("%s/%d.json" % (d, i), "rb") as f:
        doc = json.loads(f.read().decode("utf-8"), object_pairs_hook=members)
    print(canon(doc))
)";

TEST(JsonRoundTripTest, RandomTreesReadBackByPython) {
  // Skips the test when the interpreter named by TOLVAR_PYTHON3 cannot run.
  if (system(TOLVAR_PYTHON3 " -c '' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not available";
  ScratchDir scratch;
  const std::string &dir = scratch.path;
  const int trees = 300;
  std::string expected;
  tree_maker maker(20261214);
  for (int i = 0; i < trees; i++) {
    std::string canon;
    json::value *tree = maker.make(4, &canon);
    // Each tree goes out compact and formatted.
    for (int formatted = 0; formatted < 2; formatted++) {
      // Tree i goes to file 2i compact and to file 2i+1 formatted, and its canon is added once per
      // file, in the order the script reads them.
      std::string path =
          std::string(dir) + "/" + std::to_string(2 * i + formatted) + ".json";
      FILE *f = fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      tree->dump(f, formatted != 0);
      fclose(f);
      expected += canon + "\n";
    }
    delete tree;
  }
  std::string script = std::string(dir) + "/read.py";
  std::ofstream(script) << reader_script;
  std::string out = std::string(dir) + "/out.txt";
  std::string cmd = TOLVAR_PYTHON3 " " + script + " " + dir + " " +
                    std::to_string(2 * trees) + " > " + out;
  // A parse or decode error makes the script exit nonzero, which fails here.
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::stringstream got;
  got << std::ifstream(out).rdbuf();
  std::istringstream want_lines(expected), got_lines(got.str());
  std::string want_line, got_line;
  // A mismatch is reported with its document number, which is also the file number; the check
  // after the loop makes sure Python printed no extra lines.
  for (int doc = 0; std::getline(want_lines, want_line); doc++) {
    ASSERT_TRUE(std::getline(got_lines, got_line));
    EXPECT_EQ(got_line, want_line) << "document " << doc;
  }
  EXPECT_FALSE(std::getline(got_lines, got_line));
}

} // namespace

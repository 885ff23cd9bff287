// The UTF codecs and converters against python3's codecs, input conversion
// (a Latin-1 file through iconv), and the execution character sets with
// their messages through a stand-in for the reader's diagnostic callback.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "preprocessor/charsets/charset_codec.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/exec_charset.h"

namespace {

// Turns each pair of hex digits into a byte. A single space before a pair is skipped, so "F4 8F BF
// BF" and "F48FBFBF" give the same four bytes. A trailing lone digit is dropped because the loop
// needs two characters.
std::string from_hex(const std::string &hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    if (hex[i] == ' ')
      i++;
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// Two uppercase digits per byte match python's .hex().upper(), so the two answers compare as plain
// strings. buf holds two digits and the NUL.
std::string to_hex(const std::string &bytes) {
  std::string hex;
  char buf[4];
  for (unsigned char c : bytes) {
    snprintf(buf, sizeof buf, "%02X", c);
    hex += buf;
  }
  return hex;
}

// The loop stops when fread returns 0, which happens both at end of file and on a read error.
std::string read_stream(FILE *f) {
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  return out;
}

// Output of a python3 program; the test fails when python3 does.
std::string run_python(const std::string &program) {
  // The program is wrapped in single quotes for the shell, so the programs built here use only
  // double quotes inside. A failing status is recorded with EXPECT, so the caller still gets
  // whatever output arrived.
  std::string command = "python3 -c '" + program + "'";
  FILE *p = popen(command.c_str(), "r");
  std::string out = read_stream(p);
  EXPECT_EQ(pclose(p), 0) << program;
  return out;
}

// from and to are charset names as passed to init_iconv_desc. error is the errno expected when the
// conversion fails.
struct codec_case {
  const char *from;
  const char *to;
  const char *input_hex;
  // Empty for a failure.
  const char *output_hex;
  int error;
  // Python's codecs reject what the old six-byte forms allow.
  bool python_agrees;
};

// EILSEQ marks an invalid sequence and EINVAL input that ends mid-character. For example, "E4B8"
// is a three-byte UTF-8 lead with only two bytes present.
const codec_case codec_cases[] = {
    {"UTF-8", "UTF-16BE", "F09F9880", "D83DDE00", 0, true},
    {"UTF-8", "UTF-16LE", "F09F9880", "3DD800DE", 0, true},
    {"UTF-8", "UTF-16BE", "61C3A9E4B880", "006100E94E00", 0, true},
    {"UTF-8", "UTF-32LE", "F4 8F BF BF", "FFFF1000", 0, true},
    {"UTF-8", "UTF-32BE", "61E4B880", "0000006100004E00", 0, true},
    {"UTF-8", "UTF-16BE", "F4 90 80 80", "", EILSEQ, true},
    {"UTF-8", "UTF-16BE", "C080", "", EILSEQ, true},
    {"UTF-8", "UTF-16BE", "EDA080", "", EILSEQ, true},
    {"UTF-8", "UTF-16BE", "E4B8", "", EINVAL, true},
    {"UTF-8", "UTF-16BE", "80", "", EILSEQ, true},
    // Values past U+10FFFF pass the UTF-32 converter, in both directions.
    {"UTF-8", "UTF-32BE", "F4 90 80 80", "00110000", 0, false},
    {"UTF-16LE", "UTF-8", "00DC", "", EILSEQ, true},
    {"UTF-16BE", "UTF-8", "DC00", "", EILSEQ, true},
    {"UTF-16BE", "UTF-8", "D83D0041", "", EILSEQ, true},
    {"UTF-16BE", "UTF-8", "0041D83D", "", EINVAL, true},
    {"UTF-16LE", "UTF-8", "410000", "", EINVAL, true},
    {"UTF-16BE", "UTF-8", "D83DDE00", "F09F9880", 0, true},
    {"UTF-16LE", "UTF-8", "4100E900", "41C3A9", 0, true},
    {"UTF-32BE", "UTF-8", "0001F600", "F09F9880", 0, true},
    {"UTF-32LE", "UTF-8", "00D80000", "", EILSEQ, true},
    {"UTF-32BE", "UTF-8", "7FFFFFFF", "", EILSEQ, true},
    {"UTF-32BE", "UTF-8", "7FFFFFFE", "FDBFBFBFBFBE", 0, false},
    {"UTF-32BE", "UTF-8", "000041", "", EINVAL, true},
};

// Names longer than six characters get a dash after the "UTF-16" or "UTF-32" part, then the whole
// name is lowercased. "UTF-32BE" becomes "utf-32-be", while "UTF-8" only becomes "utf-8".
std::string python_codec(const char *name) {
  std::string s = name;
  if (s.size() > 6) // "UTF-16LE" -> "utf-16-le"
    s = s.substr(0, 6) + "-" + s.substr(6);
  for (char &c : s)
    c = static_cast<char>(tolower(c));
  return s;
}

// One python program holds a try block per case, so python runs once. Each block prints one line,
// the hex output or "error", and the lines are read back in case order.
TEST(Codecs, ConvertersAgreeWithPythonCodecs) {
  std::string program = "import sys\n";
  for (const codec_case &c : codec_cases) {
    program += "try:\n  print(bytes.fromhex(\"" + std::string(c.input_hex) +
               "\").decode(\"" + python_codec(c.from) + "\").encode(\"" +
               python_codec(c.to) +
               "\").hex().upper())\nexcept ValueError:\n  print(\"error\")\n";
  }
  std::string python = run_python(program);
  size_t pos = 0;
  for (const codec_case &c : codec_cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << ": " << c.input_hex);
    size_t eol = python.find('\n', pos);
    // This stops the test if python printed fewer lines than there are cases, for instance because
    // it failed.
    ASSERT_NE(eol, std::string::npos);
    std::string python_answer = python.substr(pos, eol - pos);
    pos = eol + 1;

    // init_iconv_desc takes the target set before the source set, and is given no reader.
    cset_converter conv = init_iconv_desc(nullptr, c.to, c.from);
    EXPECT_NE(conv.convert_fn, convert_using_iconv) << "a built-in pair";
    std::string input = from_hex(c.input_hex);
    // The buffer starts with one byte of room and none used, so any longer output makes the
    // converter grow it.
    _cpp_strbuf out = {static_cast<unsigned char *>(malloc(1)), 1, 0};
    // Clearing errno keeps a stale value from matching c.error.
    errno = 0;
    bool ok = conv.convert_fn(conv.handle,
                              reinterpret_cast<const unsigned char *>(input.data()),
                              input.size(), &out);
    std::string ours =
        ok ? to_hex(std::string(reinterpret_cast<char *>(out.data), out.used)) : "error";
    free(out.data);
    // An empty output_hex means the expected answer is "error".
    EXPECT_EQ(ours, *c.output_hex ? c.output_hex : "error");
    if (!ok)
      EXPECT_EQ(errno, c.error);
    // For rows marked python_agrees false, our converter accepts input that python must reject.
    if (c.python_agrees)
      EXPECT_EQ(ours, python_answer);
    else
      EXPECT_EQ(python_answer, "error");
  }
}

// cpp_valid_utf8_p must give python's strict decode answer for each input. The final check also
// pins the first three answers without python: F48FBFBF valid, F4908080 and F5808080 invalid.
TEST(Codecs, ValidityMatchesPythonStrictUtf8) {
  const char *cases[] = {"F48FBFBF", "F4908080", "F5808080", "C080",   "EDA080",
                         "E4B8",     "61",       "C3A9",     "EFBBBF", "F8888080 80",
                         "80",       "FE",       "F09F9880", "E0A080", "E08080"};
  std::string program = "for h in [";
  for (const char *h : cases)
    program += "\"" + std::string(h) + "\",";
  program += "]:\n  try:\n    bytes.fromhex(h).decode(\"utf-8\"); print(1)\n"
             "  except ValueError:\n    print(0)\n";
  std::string python = run_python(program);
  std::string ours;
  for (const char *h : cases) {
    std::string bytes = from_hex(h);
    ours += cpp_valid_utf8_p(bytes.data(), bytes.size()) ? "1\n" : "0\n";
  }
  EXPECT_EQ(ours, python);
  EXPECT_EQ(ours.substr(0, 6), "1\n0\n0\n");
}

TEST(Codecs, OldFormsRoundTrip) {
  for (cppchar_t c : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu,
                      0x200000u, 0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu}) {
    unsigned char buf[6];
    unsigned char *out = buf;
    size_t room = sizeof buf;
    ASSERT_EQ(one_cppchar_to_utf8(c, &out, &room), 0);
    size_t len = static_cast<size_t>(out - buf);
    const unsigned char *in = buf;
    cppchar_t back = 0;
    // Decoding must consume exactly the bytes that were written, leaving len at 0.
    ASSERT_EQ(one_utf8_to_cppchar(&in, &len, &back), 0);
    EXPECT_EQ(back, c);
    EXPECT_EQ(len, 0u);
    unsigned char small[1];
    out = small;
    // The room given is one byte short of any encoding: 0 for a one-byte character, 1 for longer
    // ones. E2BIG must come back with out unmoved.
    room = c < 0x80 ? 0 : 1;
    EXPECT_EQ(one_cppchar_to_utf8(c, &out, &room), E2BIG);
    EXPECT_EQ(out, small);
  }
}

// A 32-bit value would need a seventh byte; nothing is written.
TEST(Codecs, ValuesPastThirtyOneBitsAreRefused) {
  // The guard byte buf[0] before out shows that nothing is written in front of the output either.
  for (cppchar_t c : {0x80000000u, 0xFFFFFFFFu}) {
    unsigned char buf[8] = {};
    unsigned char *out = buf + 1;
    size_t room = 7;
    EXPECT_EQ(one_cppchar_to_utf8(c, &out, &room), EILSEQ);
    EXPECT_EQ(out, buf + 1);
    EXPECT_EQ(room, 7u);
    EXPECT_EQ(buf[0], 0);
  }
}

// start is the buffer _cpp_convert_input hands back for freeing. size counts the text without its
// terminator, while text holds the text plus the terminator.
struct converted_text {
  const unsigned char *start = nullptr;
  size_t size = 0;
  std::string text;
  bool ok = false;
};

// The buffer gets one spare byte, and its allocated size is passed apart from the length of the
// bytes. The result is copied before r.start is freed, so it stays usable after the function
// returns. When the conversion fails, r.start is freed as the null it was left at.
converted_text convert(cpp_reader *pfile, const char *charset, const std::string &bytes) {
  unsigned char *buffer = static_cast<unsigned char *>(malloc(bytes.size() + 1));
  memcpy(buffer, bytes.data(), bytes.size());
  converted_text r;
  unsigned char *text = _cpp_convert_input(pfile, charset, buffer, bytes.size() + 1,
                                           bytes.size(), &r.start, &r.size);
  r.ok = text != nullptr;
  if (text) {
    // The terminator and the zeroed padding belong to the result.
    r.text.assign(reinterpret_cast<char *>(text), r.size + 1);
    // The 15 bytes after the terminator must all be zero.
    for (size_t i = 1; i < 16; i++)
      EXPECT_EQ(text[r.size + i], 0);
  }
  free(const_cast<unsigned char *>(r.start));
  return r;
}

// A UTF-8 byte order mark is dropped ("EF BB BF a" gives "a\n"), but an incomplete one is kept.
// The terminator is '\n' unless the text ends in '\r', where "x\r" gives "x\r\r". The charset name
// is matched regardless of case.
TEST(InputConversion, MarksTerminatorsAndTrivialSets) {
  struct {
    const char *charset;
    std::string input;
    std::string want; // the text and its terminator
  } cases[] = {
      {"UTF-8",
       "\xEF\xBB\xBF"
       "a",
       "a\n"},
      {"utf-8", "\xEF\xBB", "\xEF\xBB\n"},
      {"UTF-8", "", "\n"},
      {"UTF-8", "x\r", "x\r\r"},
      {"UTF-16LE", std::string("a\0\r\0", 4), "a\r\r"},
      {"UTF-16BE", std::string("\0\xE9", 2), "\xC3\xA9\n"},
      // Unknown without a reader: the bytes unconverted.
      {"NO-SUCH-CHARSET", "\xE9t\xE9", "\xE9t\xE9\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.charset);
    converted_text r = convert(nullptr, c.charset, c.input);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, c.want);
  }
  EXPECT_TRUE(cpp_input_conversion_is_trivial("Utf-8"));
  EXPECT_FALSE(cpp_input_conversion_is_trivial("UTF-16LE"));
  EXPECT_STREQ(_cpp_default_encoding(), "UTF-8");
}

// A lone low surrogate with no reader to report to gives null, with start null and size 0.
TEST(InputConversion, FailureWithoutAReaderIsNull) {
  converted_text r = convert(nullptr, "UTF-16LE", std::string("\0\xDC", 2));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.start, nullptr);
  EXPECT_EQ(r.size, 0u);
}

// A Latin-1 file goes through the platform's iconv; python3's latin-1 codec
// gives the expected UTF-8.
TEST(InputConversion, Latin1FileThroughIconv) {
  // The ASSERT on 0xE9 makes sure the file really holds a byte outside ASCII. The descriptor is
  // opened only to confirm this pair goes through iconv rather than a built-in converter, then
  // closed.
  const char *path = "/usr/share/vim/vim90/keymap/canfr-win.vim";
  FILE *f = fopen(path, "rb");
  ASSERT_NE(f, nullptr) << path << " (Debian vim-runtime)";
  std::string bytes = read_stream(f);
  fclose(f);
  ASSERT_NE(bytes.find('\xE9'), std::string::npos) << "no Latin-1 letter in the file";
  cset_converter conv = init_iconv_desc(nullptr, "UTF-8", "ISO-8859-1");
  EXPECT_EQ(conv.convert_fn, convert_using_iconv);
  iconv_close(conv.handle);

  converted_text r = convert(nullptr, "ISO-8859-1", bytes);
  ASSERT_TRUE(r.ok);
  std::string python =
      run_python(std::string("import sys; sys.stdout.buffer.write(open(\"") + path +
                 "\", \"rb\").read().decode(\"latin-1\").encode())");
  // Only r.size bytes are compared, which leaves out the terminator.
  EXPECT_EQ(r.text.substr(0, r.size), python);
  EXPECT_TRUE(cpp_valid_utf8_p(r.text.data(), r.size));
}

// Stands in for the host: records each message, formatted.
std::vector<std::pair<cpp_diagnostic_level, std::string>> messages;
// Formats msgid with its arguments into 512 bytes, so longer messages are cut. The result is
// appended with its level, and the callback returns true.
bool record_diagnostic(cpp_reader *, cpp_diagnostic_level level, cpp_warning_reason,
                       rich_location *, const char *msgid, va_list *ap) {
  char buf[512];
  vsnprintf(buf, sizeof buf, msgid, *ap);
  messages.push_back({level, buf});
  return true;
}

// The messages vector is global, so it is cleared for each test. TearDown releases what
// cpp_init_iconv opened.
struct reader : testing::Test {
  cpp_reader pfile = {};
  void SetUp() override {
    messages.clear();
    pfile.cb.diagnostic = record_diagnostic;
    pfile.opts.char_bits = 8;
    pfile.opts.wchar_bits = 32;
    pfile.opts.target_big_endian = true;
  }
  void TearDown() override { _cpp_destroy_iconv(&pfile); }
};

TEST_F(reader, DefaultExecutionCharacterSets) {
  struct {
    size_t wchar_bits;
    bool big_endian;
    const char *wide;
  } cases[] = {{32, true, "UTF-32BE"},
               {32, false, "UTF-32LE"},
               {16, true, "UTF-16BE"},
               {16, false, "UTF-16LE"},
               {8, true, "UTF-8"}};
  // cpp_init_iconv runs again on the same reader for every row. The wide set follows wchar_bits
  // and the byte order, e.g. 16 bits little-endian gives UTF-16LE, and 8 bits gives UTF-8.
  for (const auto &c : cases) {
    pfile.opts.wchar_bits = c.wchar_bits;
    pfile.opts.target_big_endian = c.big_endian;
    cpp_init_iconv(&pfile);
    EXPECT_STREQ(pfile.wide_converter.target_set, c.wide);
    EXPECT_EQ(pfile.wide_converter.unit_bits, static_cast<int>(c.wchar_bits));
    EXPECT_STREQ(pfile.narrow_converter.target_set, "UTF-8");
    EXPECT_EQ(pfile.narrow_converter.convert_fn, convert_no_conversion);
    EXPECT_EQ(pfile.utf8_converter.unit_bits, 8);
    EXPECT_STREQ(pfile.char16_converter.target_set,
                 c.big_endian ? "UTF-16BE" : "UTF-16LE");
    EXPECT_EQ(pfile.char16_converter.unit_bits, 16);
    EXPECT_EQ(pfile.char32_converter.convert_fn, convert_utf8_utf32);
    EXPECT_EQ(pfile.char32_converter.unit_bits, 32);
  }
  EXPECT_TRUE(messages.empty());
}

// With IBM037 the expected bytes are 0xC1 for 'A' and 0xF0 for '0'. 0x7F yields 0 and one
// internal-level message.
TEST_F(reader, HostToExecutionCharacter) {
  pfile.opts.narrow_exec_charset = "IBM037";
  cpp_init_iconv(&pfile);
  EXPECT_EQ(cpp_host_to_exec_charset(&pfile, 'A'), 0xC1u);
  EXPECT_EQ(cpp_host_to_exec_charset(&pfile, '0'), 0xF0u);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(cpp_host_to_exec_charset(&pfile, 0x7F), 0u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, LEVEL_INTERNAL);
  EXPECT_EQ(messages[0].second,
            "character 0x7f is not in the basic source character set\n");
}

// Under UTF-16LE, 'A' takes more than one byte, so the result is 0 and one message is recorded.
TEST_F(reader, MultibyteNarrowSetIsAnInternalError) {
  pfile.opts.narrow_exec_charset = "UTF-16LE";
  cpp_init_iconv(&pfile);
  EXPECT_EQ(cpp_host_to_exec_charset(&pfile, 'A'), 0u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].second,
            "character 0x41 is not unibyte in execution character set");
}

// The error is reported once at init. The narrow converter then falls back to no conversion, so
// 'A' comes back as 0x41.
TEST_F(reader, UnknownCharacterSetIsReported) {
  pfile.opts.narrow_exec_charset = "NO-SUCH-CHARSET";
  cpp_init_iconv(&pfile);
  EXPECT_EQ(pfile.narrow_converter.convert_fn, convert_no_conversion);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, LEVEL_ERROR);
  EXPECT_EQ(messages[0].second,
            "conversion from UTF-8 to NO-SUCH-CHARSET not supported by iconv");
  // Text then passes through unconverted.
  EXPECT_EQ(cpp_host_to_exec_charset(&pfile, 'A'), 0x41u);
}

TEST_F(reader, FailedInputConversionKeepsWhatWasConverted) {
  // The input is "a", "b" and then a lone low surrogate. With a reader, the converted prefix is
  // kept and terminated, and one error names both sets.
  converted_text r = convert(&pfile, "UTF-16LE", std::string("a\0b\0\0\xDC", 6));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, "ab\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, LEVEL_ERROR);
  EXPECT_EQ(messages[0].second, "failure to convert UTF-16LE to UTF-8");
}

} // namespace

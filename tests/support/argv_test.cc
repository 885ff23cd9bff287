// Argument vectors and response files: splitting, writing, the round trip
// (checked against python3 shlex and /bin/sh too) and @file expansion.
#include "support/argv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/alloc.h"
#include "tests/support/child_result.h"
#include "tests/support/scratch_dir.h"

namespace {

using Args = std::vector<std::string>;

// Collects strings up to the first null pointer, so a vector holding only the terminator gives an
// empty list.
Args to_args(char *const *argv) {
  Args args;
  for (; *argv; ++argv)
    args.push_back(*argv);
  return args;
}

// A heap vector that freeargv can free.
char **make_argv(const Args &args) {
  // One slot more than the arguments holds the null terminator that to_args and countargv stop at.
  char **argv = static_cast<char **>(xmalloc((args.size() + 1) * sizeof(char *)));
  for (size_t i = 0; i < args.size(); ++i)
    argv[i] = xstrdup(args[i].c_str());
  argv[args.size()] = nullptr;
  return argv;
}

// Control bytes, bytes from 0x7f up, double quotes and backslashes are shown as \xNN so that empty
// words and invisible differences show in failure messages; for example {"a\tb"} prints as [
// "a\x09b" ].
std::string printable(const Args &args) {
  std::string out = "[";
  for (const std::string &a : args) {
    out += " \"";
    for (unsigned char c : a) {
      char buf[8];
      if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
        snprintf(buf, sizeof buf, "\\x%02x", c);
      else
        snprintf(buf, sizeof buf, "%c", c);
      out += buf;
    }
    out += "\"";
  }
  return out + " ]";
}

// All of the command's standard output is returned; a command that cannot be started is recorded
// as a failure and yields an empty string, and a non-zero status from pclose fails the current
// test.
std::string run_capture(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
    out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// python3's POSIX-mode shlex.split of each file. A file shlex rejects
// (unbalanced quote, trailing backslash) gives {"<error>"}.
std::vector<Args> shlex_split_files(const std::vector<std::string> &files) {
  // For each file the script prints either "E" or a word count on its own line, then each word as
  // its byte length, a newline and the raw bytes with no separator; latin-1 maps each byte to one
  // character and back, so lengths are byte counts.
  std::string command =
      TOLVAR_PYTHON3 " -c '"
                     "import shlex, sys\n"
                     "out = sys.stdout.buffer\n"
                     "for name in sys.argv[1:]:\n"
                     "    text = open(name, \"rb\").read().decode(\"latin-1\")\n"
                     "    try:\n"
                     "        words = shlex.split(text)\n"
                     "    except ValueError:\n"
                     "        out.write(b\"E\\n\")\n"
                     "        continue\n"
                     "    out.write(b\"%d\\n\" % len(words))\n"
                     "    for w in words:\n"
                     "        b = w.encode(\"latin-1\")\n"
                     "        out.write(b\"%d\\n\" % len(b) + b)\n"
                     "'";
  // Names are joined with single spaces and no quoting.
  for (const std::string &f : files)
    command += " " + f;
  std::string out = run_capture(command);

  std::vector<Args> result;
  size_t pos = 0;
  // Returns the text up to the next newline and moves past it; it reads both the per-file count
  // and each word's length.
  auto number = [&]() {
    size_t end = out.find('\n', pos);
    std::string digits = out.substr(pos, end - pos);
    pos = end + 1;
    return digits;
  };
  // A short output ends the loop early, leaving fewer results, which the size check after the loop
  // reports.
  for (size_t f = 0; f < files.size() && pos < out.size(); ++f) {
    std::string count = number();
    if (count == "E") {
      result.push_back({"<error>"});
      continue;
    }
    Args words;
    // For words "a" and "b c" the output after the count is "1\na3\nb c": number() reads 1, one
    // byte gives "a", then number() reads 3 and three bytes give "b c".
    for (int n = std::stoi(count); n > 0; --n) {
      size_t len = std::stoul(number());
      words.push_back(out.substr(pos, len));
      pos += len;
    }
    result.push_back(words);
  }
  EXPECT_EQ(result.size(), files.size());
  return result;
}

// /bin/sh reading the file line by line, each line as the words of "set --".
Args sh_split_lines(const std::string &file) {
  // The file name is passed after the script and becomes its $0; each line is eval'd into "set --"
  // so the shell's own quoting splits it, and every word is printed followed by a NUL byte so
  // words holding blanks or newlines stay apart.
  std::string out =
      run_capture("sh -c 'while IFS= read -r line; do eval \"set -- $line\"; "
                  "printf \"%s\\0\" \"$@\"; done < \"$0\"' " +
                  file);
  Args words;
  size_t start = 0, end;
  // Each word ends in a NUL, so splitting at NUL bytes loses nothing after the last one.
  while ((end = out.find('\0', start)) != std::string::npos) {
    words.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// ---------------------------------------------------------------------------
// buildargv

struct SplitCase {
  // The input given to buildargv; expected lists the words it must produce, in order.
  const char *text;
  Args expected;
  // Whether POSIX shlex reads the text the same way; where it does not, the
  // reason is the comment of the case.
  bool shlex_agrees;
};

// Shared by two tests: every case is split by buildargv, and only the cases with shlex_agrees set
// are also given to shlex.
const SplitCase split_cases[] = {
    // An empty text, or one of blanks only, is one empty argument here;
    // shlex sees no word.
    {"", {""}, false},
    {" \t\n ", {""}, false},
    {"a b\tc\nd", {"a", "b", "c", "d"}, true},
    {"  lead and trail  \n", {"lead", "and", "trail"}, true},
    // Vertical tab and form feed separate too; shlex keeps them in words.
    {"a\vb\fc\rd", {"a", "b", "c", "d"}, false},
    {"'a b'", {"a b"}, true},
    {"\"a \t\nb\"", {"a \t\nb"}, true},
    {"'a\"b' \"a'b\"", {"a\"b", "a'b"}, true},
    {"x'a b'y\"c d\"z", {"xa byc dz"}, true},
    {"''", {""}, true},
    {"\"\" x ''", {"", "x", ""}, true},
    {"a\\ b \\'c\\\"", {"a b", "'c\""}, true},
    {"a\\\nb", {"a\nb"}, true},
    {"\\\\ \\a", {"\\", "a"}, true},
    {"\"a\\\"b\"", {"a\"b"}, true},
    // A backslash escapes inside single quotes too; shlex keeps it there.
    {"'a\\'b'", {"a'b"}, false},
    // Inside double quotes shlex keeps a backslash before an ordinary
    // character; here it always escapes.
    {"\"a\\qb\"", {"aqb"}, false},
    // An open quote or a final backslash ends with the text; shlex refuses.
    {"'open quote a b", {"open quote a b"}, false},
    {"end\\", {"end"}, false},
    {"\xc3\xa9t\xc3\xa9 \xff\x80", {"\xc3\xa9t\xc3\xa9", "\xff\x80"}, true},
    {"@file @ a@b", {"@file", "@", "a@b"}, true},
};

// The null check stops the test before to_args dereferences a null vector; comparing printable
// forms makes a mismatch show hidden bytes.
TEST(Buildargv, SplitsByTheResponseFileRules) {
  for (const SplitCase &c : split_cases) {
    char **argv = buildargv(c.text);
    ASSERT_NE(argv, nullptr) << c.text;
    EXPECT_EQ(printable(to_args(argv)), printable(c.expected)) << "text: " << c.text;
    freeargv(argv);
  }
}

// Files are named by their index and cases is filled in the same order, so oracle[i] belongs to
// cases[i].
TEST(Buildargv, AgreesWithShlexWhereTheRulesMeet) {
  ScratchDir dir;
  std::vector<std::string> files;
  std::vector<const SplitCase *> cases;
  for (const SplitCase &c : split_cases) {
    if (!c.shlex_agrees)
      continue;
    files.push_back(dir.write("case" + std::to_string(files.size()), c.text));
    cases.push_back(&c);
  }
  std::vector<Args> oracle = shlex_split_files(files);
  for (size_t i = 0; i < oracle.size(); ++i)
    EXPECT_EQ(printable(oracle[i]), printable(cases[i]->expected))
        << "text: " << cases[i]->text;
}

// A null text gives a null vector, unlike the empty text in the table, which gives one empty word.
TEST(Buildargv, NullTextGivesNull) { EXPECT_EQ(buildargv(nullptr), nullptr); }

// A newline follows every third word (when i % 3 is 0) and a blank follows the others, so both
// separators are exercised across 1000 words.
TEST(Buildargv, GrowsPastItsFirstRoom) {
  std::string text;
  Args expected;
  for (int i = 0; i < 1000; ++i) {
    expected.push_back("w" + std::to_string(i));
    text += expected.back() + (i % 3 ? " " : "\n");
  }
  char **argv = buildargv(text.c_str());
  EXPECT_EQ(countargv(argv), 1000);
  EXPECT_EQ(to_args(argv), expected);
  freeargv(argv);
}

// ---------------------------------------------------------------------------
// writeargv

std::string written(const Args &args) {
  // open_memstream gathers what writeargv writes in a heap buffer; buffer and size are only
  // settled after fclose, which is why the string is built after it and the buffer is then freed.
  char *buffer = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buffer, &size);
  char **argv = make_argv(args);
  EXPECT_EQ(writeargv(argv, f), 0);
  fclose(f);
  freeargv(argv);
  std::string text(buffer, size);
  free(buffer);
  return text;
}

// An empty argument is written as two double quotes so it survives as a word, and an empty vector
// writes nothing at all.
TEST(Writeargv, WritesOneEscapedArgumentPerLine) {
  const struct {
    Args args;
    const char *text;
  } cases[] = {
      {{}, ""},
      {{"plain"}, "plain\n"},
      {{"", "a b", ""}, "\"\"\na\\ b\n\"\"\n"},
      {{"q'\"\\"}, "q\\'\\\"\\\\\n"},
      {{"\t\n\v\f\r "}, "\\\t\\\n\\\v\\\f\\\r\\ \n"},
      // Only white space, quotes and backslashes are escaped.
      {{"$*?@#;|&<>()~`"}, "$*?@#;|&<>()~`\n"},
      {{"\xc3\xa9\xff"}, "\xc3\xa9\xff\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(written(c.args), c.text) << printable(c.args);
}

// Each of the three streams must make writeargv return 1; the same vector serves all three and is
// freed at the end.
TEST(Writeargv, ReportsAStreamThatCannotBeWritten) {
  char **argv = make_argv({"a", "b c"});
  EXPECT_EQ(writeargv(argv, nullptr), 1);

  ScratchDir dir;
  FILE *read_only = fopen(dir.write("ro", "").c_str(), "r");
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(writeargv(argv, read_only), 1);
  fclose(read_only);

  // A full device fails on the first byte once nothing is buffered.
  FILE *full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(writeargv(argv, full), 1);
  fclose(full);
  freeargv(argv);
}

// ---------------------------------------------------------------------------
// The round trip

Args hard_arguments() {
  // Arguments chosen to stress quoting: empty words, leading and trailing blanks, every kind of
  // white space, lone quotes and backslashes, '@' forms that look like file names, bytes that are
  // not valid UTF-8 and shell metacharacters.
  Args args = {
      "",
      "plain",
      "two words",
      " lead",
      "trail ",
      "  ",
      "tab\there",
      "new\nline",
      "\n",
      "ends with newline\n",
      "cr\rlf",
      "vt\vff\f",
      "'",
      "\"",
      "\\",
      "\\\\",
      "it's",
      "say \"hi\"",
      "back\\slash at end\\",
      "'single' and \"double\"",
      "\"\"",
      "''",
      "@",
      "@file",
      "@@x",
      "a\\\nb",
      "\xc3\xa9t\xc3\xa9",
      "\xff\xfe\x80",
      "$HOME `x` *?[a] ~ #c a;b|c&d <(e)> {f} !g",
      "--option=value with blanks",
  };
  std::string every_byte;
  // Every byte from 1 to 255 is added alone and also joined into one argument; 0 is left out
  // because it cannot occur inside a C string.
  for (int c = 1; c < 256; ++c) {
    every_byte += char(c);
    args.push_back(std::string(1, char(c)));
  }
  args.push_back(every_byte);
  // A second empty word at the end checks that a trailing empty argument is kept.
  args.push_back("");
  return args;
}

// The words must come back one for one, including the empty words at both ends of the list.
TEST(ResponseFileRoundTrip, BuildargvGivesBackWhatWriteargvWrote) {
  Args args = hard_arguments();
  std::string text = written(args);
  char **back = buildargv(text.c_str());
  EXPECT_EQ(printable(to_args(back)), printable(args));
  freeargv(back);
}

// The same written text, read by python3's POSIX shlex, must give the same words.
TEST(ResponseFileRoundTrip, ShlexReadsWhatWriteargvWrote) {
  ScratchDir dir;
  Args args = hard_arguments();
  std::string file = dir.write("args", written(args));
  std::vector<Args> oracle = shlex_split_files({file});
  ASSERT_EQ(oracle.size(), 1u);
  EXPECT_EQ(printable(oracle[0]), printable(args));
}

// The format is not a shell's: it leaves shell metacharacters unquoted, and
// a shell joins a backslash-newline to the next line. Without those, each
// written line is exactly one shell word.
TEST(ResponseFileRoundTrip, ShReadsEachWrittenLineAsOneWord) {
  // Arguments holding a newline or any listed metacharacter are dropped; of the single-byte
  // arguments alone 255 - 19 = 236 remain, so the check for more than 200 holds.
  Args args;
  for (const std::string &a : hard_arguments())
    if (a.find_first_of("\n$`*?[]~#;&|<>(){}!") == std::string::npos)
      args.push_back(a);
  ASSERT_GT(args.size(), 200u);
  ScratchDir dir;
  std::string file = dir.write("args", written(args));
  EXPECT_EQ(printable(sh_split_lines(file)), printable(args));
}

// The written file is spliced between "prog" and "after", giving 1 + the argument count + 1 words;
// the expanded vector and the original are separate, so each is freed.
TEST(ResponseFileRoundTrip, ThroughExpandargv) {
  ScratchDir dir;
  Args args = hard_arguments();
  std::string file = dir.write("args", written(args));
  char **original = make_argv({"prog", "@" + file, "after"});
  char **argv = original;
  int argc = 3;
  expandargv(&argc, &argv);
  Args expected = {"prog"};
  expected.insert(expected.end(), args.begin(), args.end());
  expected.push_back("after");
  EXPECT_EQ(argc, int(expected.size()));
  EXPECT_EQ(printable(to_args(argv)), printable(expected));
  freeargv(argv);
  freeargv(original);
}

// ---------------------------------------------------------------------------
// Vector helpers

TEST(ArgvHelpers, CopyCountAndFree) {
  // All three helpers take a null vector: dupargv returns null, countargv returns 0 and freeargv
  // returns.
  EXPECT_EQ(dupargv(nullptr), nullptr);
  EXPECT_EQ(countargv(nullptr), 0);
  freeargv(nullptr);

  char **argv = make_argv({"a", "", "b c"});
  EXPECT_EQ(countargv(argv), 3);
  char **copy = dupargv(argv);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(to_args(copy), to_args(argv));
  // Every copied string sits at a different address from its source, so freeing both vectors
  // releases each string once.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(copy[i], argv[i]) << "strings are copied too";
  freeargv(argv);
  freeargv(copy);
}

// ---------------------------------------------------------------------------
// expandargv

struct Expanded {
  // The argument count and words after expansion.
  int argc;
  Args args;
  bool changed; // the vector pointer was replaced
};

// A fresh heap vector is expanded and its result copied out before anything is freed; the new
// vector is freed only when expandargv replaced the pointer, so the original is never freed twice.
Expanded expand(const Args &args) {
  char **original = make_argv(args);
  char **argv = original;
  int argc = int(args.size());
  expandargv(&argc, &argv);
  Expanded result = {argc, to_args(argv), argv != original};
  EXPECT_EQ(countargv(argv), argc) << "null after the last argument";
  // The caller's vector stays as it was.
  EXPECT_EQ(to_args(original), args);
  if (argv != original)
    freeargv(argv);
  freeargv(original);
  return result;
}

// The file sits between "a" and "z" so the order around the replacement is checked; a file with no
// words still counts as changed and shrinks four arguments to three.
TEST(Expandargv, ReplacesTheAtArgumentInPlace) {
  ScratchDir dir;
  const struct {
    const char *contents;
    Args replacement;
  } cases[] = {
      {"x 'y z'\n", {"x", "y z"}},
      {"one", {"one"}},
      {"\"\"", {""}},
      {"a\\\nb", {"a\nb"}},
      // No argument at all: the @ argument just goes.
      {"", {}},
      {" \n\t \n", {}},
  };
  for (const auto &c : cases) {
    // The same file name is rewritten for each case, so every expansion reads the current
    // contents.
    std::string file = dir.write("rsp", c.contents);
    Expanded e = expand({"prog", "a", "@" + file, "z"});
    Args expected = {"prog", "a"};
    expected.insert(expected.end(), c.replacement.begin(), c.replacement.end());
    expected.push_back("z");
    EXPECT_EQ(e.argc, int(expected.size())) << c.contents;
    EXPECT_EQ(printable(e.args), printable(expected)) << c.contents;
    EXPECT_TRUE(e.changed);
  }
}

// f1 gives x, then f2 gives p and f3 gives q, then y, then f3 gives q; "mid" stays, and the second
// @f2 gives p q, nine words with "prog".
TEST(Expandargv, FollowsNestedFilesAndSeveralAtArguments) {
  ScratchDir dir;
  std::string f3 = dir.write("f3", "q");
  std::string f2 = dir.write("f2", "p @" + f3);
  std::string f1 = dir.write("f1", "x @" + f2 + " y @" + f3);
  Expanded e = expand({"prog", "@" + f1, "mid", "@" + f2});
  EXPECT_EQ(e.args, (Args{"prog", "x", "p", "q", "y", "q", "mid", "p", "q"}));
  EXPECT_EQ(e.argc, 9);
}

TEST(Expandargv, LeavesWhatIsNotAReadableFile) {
  ScratchDir dir;
  std::string file = dir.write("rsp", "never");
  // The program name is never expanded, a missing file or an empty name
  // stays as an argument.
  Expanded e = expand({"@" + file, "plain", "@" + dir.at("missing"), "@"});
  // Nothing was expanded, so expandargv kept the caller's vector pointer.
  EXPECT_FALSE(e.changed);
  EXPECT_EQ(e.args, (Args{"@" + file, "plain", "@" + dir.at("missing"), "@"}));

  // Only an argument that begins with '@' names a file.
  e = expand({"prog", "x@" + file});
  EXPECT_FALSE(e.changed);
}

// chmod to 0 removes every permission bit; the lambda reports "same" or "changed" with the words,
// and the expected text shows the @ argument kept and the vector not replaced.
TEST(Expandargv, LeavesAFileItCannotOpen) {
  ScratchDir dir;
  std::string file = dir.write("secret", "never");
  chmod(file.c_str(), 0);
  std::string got = child_result([&] {
    drop_root();
    Expanded e = expand({"prog", "@" + file});
    return std::string(e.changed ? "changed " : "same ") + printable(e.args);
  });
  EXPECT_EQ(got, "same " + printable({"prog", "@" + file}));
}

TEST(ExpandargvDeathTest, ADirectoryEndsTheProgram) {
  ScratchDir dir;
  // A directory named by an @ argument ends the program with status 1 and an error prefixed by
  // argv[0].
  EXPECT_EXIT(expand({"myprog", "@" + dir.path}), testing::ExitedWithCode(1),
              "^myprog: error: @-file refers to a directory\n$");
}

TEST(ExpandargvDeathTest, AFileThatIncludesItselfEndsTheProgram) {
  ScratchDir dir;
  std::string file = dir.path + "/self";
  // The file names itself, so expansion keeps finding @ arguments until it reaches the limit.
  dir.write("self", "a @" + file + " b");
  EXPECT_EXIT(expand({"myprog", "@" + file}), testing::ExitedWithCode(1),
              "^myprog: error: too many @-files encountered\n$");
}

// Every '@' argument counts against the limit, expanded or not.
TEST(ExpandargvDeathTest, TheLimitIsTwoThousandAtArguments) {
  ScratchDir dir;
  Args args = {"myprog"};
  // With "myprog" and 1999 @ arguments naming a missing file, all are left in place and argc is
  // 2000; one more @ argument reaches the limit and exits with status 1.
  args.insert(args.end(), 1999, "@" + dir.at("missing"));
  Expanded e = expand(args);
  EXPECT_EQ(e.argc, 2000);
  EXPECT_FALSE(e.changed);

  args.push_back("@" + dir.at("missing"));
  EXPECT_EXIT(expand(args), testing::ExitedWithCode(1),
              "myprog: error: too many @-files encountered");
}

} // namespace

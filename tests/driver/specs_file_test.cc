// Specs files: line ends, blank lines and comments, bodies, appends, the
// directives, and every fatal message with its offset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/search_prefixes.h"
#include "driver/spec_tables.h"
#include "options/option_state.h"
#include "tests/driver/spec_child.h"
#include "tests/support/scratch_dir.h"

namespace {

// Taken in the test process before any child runs; state compares against it by text, not by
// pointer, to tell a link spec a file changed.
const std::string builtin_link = link_command_spec;

// The named specs NAMES, the rows the file added and a changed link spec.
std::string state(const std::vector<const char *> &names) {
  std::string text;
  for (const char *name : names)
    text += std::string(name) + "=" + spec_value(name) + ";";
  // Rows from n_default_compilers on are the ones a specs file added.
  for (int i = n_default_compilers; i < n_compilers; i++)
    text += std::string("row ") + compilers[i].suffix + "=" + compilers[i].spec + ";";
  // Reported only when the text differs from the built-in link spec.
  if (link_command_spec && link_command_spec != builtin_link)
    text += std::string("link=") + link_command_spec + ";";
  return text;
}

// One specs file text, the spec names to report after reading it, the expected state text, and
// whether the file is read as the main one.
struct ReadCase {
  const char *what;
  std::string text;
  std::vector<const char *> names;
  std::string expected;
  bool main_p = false;
};

TEST(ReadSpecs, DefinitionsAndDirectives) {
  ScratchDir dir;
  dir.write("inc/more.specs", "*more:\nfrom include\n");
  std::string cpp = cpp_spec;
  // Traces: with only two newlines after a colon both are skipped, so a's body becomes "*b:\nB1"
  // and b stays undefined; a comment line inside a body is dropped but its newline stays, hence
  // "A1\n"; a "#" mid-line removes the rest of the line but keeps the blank before it; names
  // without '*' become compiler rows, and an empty name also sets the link command.
  ReadCase cases[] = {
      {"CR LF line ends",
       "*a:\r\nA1\r\nA2\r\n\r\n*b:\r\nB1\r\n",
       {"a", "b"},
       "a=A1\nA2;b=B1;"},
      {"a lone CR is a newline", "*a:\rA1\r\r*b:\rB1", {"a", "b"}, "a=A1;b=B1;"},
      {"LF CR", "*a:\n\rA1\n\r\n\r*b:\nB1\n", {"a", "b"}, "a=A1;b=B1;"},
      {"a blank line ends a body", "*a:\nA1\n\n*b:\nB1\n", {"a", "b"}, "a=A1;b=B1;"},
      {"two newlines after the colon are skipped",
       "*a:\n\n*b:\nB1\n",
       {"a", "b"},
       "a=*b:\nB1;b=(none);"},
      {"three newlines after the colon leave an empty body",
       "*a:\n\n\n*b:\nB1\n",
       {"a", "b"},
       "a=;b=B1;"},
      {"comment lines", "# one\n  # two\n*a:\nA1\n# three\n", {"a"}, "a=A1\n;"},
      {"a comment inside a body", "*a:\nA1 # gone\nA2#gone\n", {"a"}, "a=A1 \nA2;"},
      {"backslash-newline joins lines", "*a:\nA1\\\nA2\\\n A3\n", {"a"}, "a=A1A2 A3;"},
      {"blanks before the colon", "*a \t:   A1\n", {"a"}, "a=A1;"},
      {"plus and blank appends", "*cpp:\n+ -DFOO\n", {"cpp"}, "cpp=" + cpp + " -DFOO;"},
      {"plus and tab appends", "*cpp:\n+\t-DFOO\n", {"cpp"}, "cpp=" + cpp + "\t-DFOO;"},
      {"a bare plus replaces", "*cpp:\n+-DFOO\n", {"cpp"}, "cpp=+-DFOO;"},
      {"a new spec", "*fresh:\nF1\n", {"fresh"}, "fresh=F1;"},
      {"a compiler row", ".foo:\n@c\n", {}, "row .foo=@c;"},
      {"the link command", "*link_command:\nLINK\n", {}, "link=LINK;"},
      {"an empty name is a row and the link command",
       ":\nEMPTY\n",
       {},
       "row =EMPTY;link=EMPTY;"},
      {"rename then extend",
       "%rename cpp old_cpp\n*cpp:\n%(old_cpp) -DX\n",
       {"cpp", "old_cpp"},
       "cpp=%(old_cpp) -DX;old_cpp=" + cpp + ";"},
      {"rename to itself", "%rename cpp\tcpp\n", {"cpp"}, "cpp=" + cpp + ";"},
      {"include",
       "%include <more.specs>\n*a:\nA1\n",
       {"more", "a"},
       "more=from include;a=A1;"},
      {"include_noerr", "%include_noerr\t<more.specs>\n", {"more"}, "more=from include;"},
      {"include_noerr of a missing file",
       "%include_noerr <missing.specs>\n*a:\nA1\n",
       {"a"},
       "a=A1;"},
      {"a % line of the main file is a definition",
       "%odd:\nO1\n",
       {},
       "row %odd=O1;",
       true},
  };
  for (const ReadCase &c : cases) {
    // Every case rewrites the same case.specs and reads it in a fresh child.
    std::string file = dir.write("case.specs", c.text);
    ChildRun run = in_child([&] {
      // The inc/ folder is put among the startfile prefixes so that "<more.specs>" is found there.
      add_prefix(&prefixes.startfile_prefixes, dir.at("inc/").c_str(), nullptr, 0, 0, 0);
      init_spec();
      read_specs(file.c_str(), c.main_p, true);
      return state(c.names);
    });
    // A case must read cleanly: exit status 0 and nothing on stderr.
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(run.out, c.expected) << c.what;
  }
}

TEST(ReadSpecs, UserFlagFollowsTheReader) {
  ScratchDir dir;
  std::string file = dir.write("a.specs", "*a:\nA1\n\n*cpp:\n+ -DX\n");
  for (bool user : {false, true}) {
    ChildRun run = in_child([&] {
      init_spec();
      // The third argument sets user_p on every entry the file touches, both the new spec a and
      // the appended cpp.
      read_specs(file.c_str(), false, user);
      // find_spec takes the name and its length.
      spec_entry *a = find_spec("a", 1);
      spec_entry *cpp = find_spec("cpp", 3);
      return std::to_string(a->user_p) + std::to_string(cpp->user_p);
    });
    EXPECT_EQ(run.out, user ? "11" : "00");
  }
}

TEST(ReadSpecs, FatalMessages) {
  ScratchDir dir;
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"%include more.specs\n", "specs %include syntax malformed after 9 characters"},
      {"%include <more.specs\n", "specs %include syntax malformed after 9 characters"},
      {"%include <a> b\n", "specs %include syntax malformed after 9 characters"},
      {"%include <nowhere.specs>\n",
       "cannot read spec file 'nowhere.specs': No such file or directory"},
      {"%rename cpp\n", "specs %rename syntax malformed after 11 characters"},
      {"%rename 1cpp other\n", "specs %rename syntax malformed after 8 characters"},
      {"%rename cpp 2other\n", "specs %rename syntax malformed after 12 characters"},
      {"%rename cpp other more\n", "specs %rename syntax malformed after 17 characters"},
      {"%rename nosuch other\n", "specs nosuch spec was not found to be renamed"},
      {"%rename cpp asm\n",
       "/case.specs: attempt to rename spec 'cpp' to already defined "
       "spec 'asm'"},
      {"*a:\nA1\n\n%bogus x\n", "specs unknown % command after 8 characters"},
      {"%include\n", "specs unknown % command after 0 characters"},
      {"*a:\nA1\n\nno colon here\n", "specs file malformed after 21 characters"},
      {"*a", "specs file malformed after 2 characters"},
      {"*a:\nX", "specs file malformed after 4 characters"},
      {"*a:   ", "specs file malformed after 6 characters"},
  };
  // The offset is where parsing stopped: "%include " is 9 characters, so a missing or unclosed '<'
  // or a trailing word fails after 9; in "*a:\nA1\n\n%bogus x" the '%' sits at 4 + 3 + 1 = 8; "no
  // colon here" adds 13 to that, giving 21; "%include" with no blank after it is not the directive
  // and fails at 0.
  for (const Case &c : cases) {
    std::string file = dir.write("case.specs", c.text);
    ChildRun run = in_child([&] {
      init_spec();
      read_specs(file.c_str(), false, true);
      return std::string();
    });
    // Each fatal message ends the child with status 1, and the message follows "fatal error: " and
    // ends with a newline.
    EXPECT_EQ(run.status, 1) << c.text;
    EXPECT_NE(run.err.find("fatal error: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message + "\n"), std::string::npos) << c.text << "\n"
                                                                 << run.err;
  }
}

// A file that comes back to itself, by any name, would be read forever; a
// deep chain of distinct files is read, up to a bound.
TEST(ReadSpecs, IncludeCyclesAndDepth) {
  ScratchDir dir;
  // Includes name their files by full path inside the scratch folder.
  auto include = [&](const std::string &name) {
    return "%include <" + dir.at(name) + ">\n";
  };
  dir.write("self.specs", include("self.specs"));
  dir.write("a.specs", "*a:\nA1\n\n" + include("b.specs"));
  dir.write("b.specs", include("a.specs"));
  dir.write("s.specs", include("link.specs"));
  // link.specs is a symlink to s.specs, which includes link.specs; the message names the path the
  // file was reached under.
  std::filesystem::create_symlink(dir.at("s.specs"), dir.at("link.specs"));
  // chainN/0.specs includes 1.specs ... up to N-1.specs, which defines end.
  for (int n : {150, 250})
    for (int i = 0; i < n; i++) {
      std::string name = "chain" + std::to_string(n) + "/" + std::to_string(i) + ".specs";
      std::string next =
          "chain" + std::to_string(n) + "/" + std::to_string(i + 1) + ".specs";
      // Only the last file of each chain defines end, so spec_value("end") is "reached" only when
      // the whole chain was read.
      dir.write(name, i + 1 < n ? include(next) : "*end:\nreached\n");
    }
  struct Case {
    std::string file;
    std::string message; // empty: read whole
  } cases[] = {
      {"self.specs", "specs file '" + dir.at("self.specs") + "' includes itself"},
      {"a.specs", "specs file '" + dir.at("a.specs") + "' includes itself"},
      {"s.specs", "specs file '" + dir.at("link.specs") + "' includes itself"},
      {"chain150/0.specs", ""},
      {"chain250/0.specs", "specs file nesting too deep"},
  };
  // The 150-deep chain must be read whole and the 250-deep one stopped, so the nesting bound lies
  // between them.
  for (const Case &c : cases) {
    ChildRun run = in_child([&] {
      init_spec();
      read_specs(dir.at(c.file).c_str(), false, true);
      return spec_value("end");
    });
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << c.file << "\n" << run.err;
      EXPECT_EQ(run.out, "reached");
    } else {
      EXPECT_EQ(run.status, 1) << c.file;
      // The whole of stderr is compared: program name, the message and the closing "compilation
      // terminated." line.
      EXPECT_EQ(run.err,
                "tolvar: fatal error: " + c.message + "\ncompilation terminated.\n")
          << c.file;
    }
  }
}

TEST(ReadSpecs, MissingFileAndMissingLinkSpec) {
  ScratchDir dir;
  ChildRun run = in_child([&] {
    // A missing file is fatal even when it is not the main file.
    read_specs(dir.at("absent").c_str(), false, false);
    return std::string();
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot read spec file '" + dir.at("absent") +
                         "': No such file or directory"),
            std::string::npos)
      << run.err;

  std::string file = dir.write("no-link.specs", "*a:\nA1\n");
  run = in_child([&] {
    // With the built-in link spec cleared, a main file that defines no link_command is fatal.
    link_command_spec = nullptr;
    read_specs(file.c_str(), true, false);
    return std::string();
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("fatal error: spec file has no spec for linking"),
            std::string::npos)
      << run.err;
}

TEST(ReadSpecs, VerboseNotes) {
  ScratchDir dir;
  std::string file =
      dir.write("v.specs", "%rename cpp old_cpp\n%include_noerr <missing.specs>\n");
  ChildRun run = in_child([&] {
    // opt_v is set before init_spec, so even the first note, "Using built-in specs.", is printed.
    global_options.opt_v = 1;
    init_spec();
    read_specs(file.c_str(), false, false);
    return std::string();
  });
  // The notes come in order: built-in specs, the file being read, each rename, then each
  // include_noerr file that was not found.
  EXPECT_EQ(run.err, "Using built-in specs.\nReading specs from " + file +
                         "\nrename spec cpp to old_cpp\ncould not find specs file "
                         "missing.specs\n");
}

} // namespace

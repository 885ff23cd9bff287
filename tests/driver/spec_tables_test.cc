// The spec list, compiler lookup and -dumpspecs.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "driver/driver_options.h"
#include "driver/spec_tables.h"
#include "tests/driver/spec_child.h"
#include "tests/support/scratch_dir.h"

namespace {

// Walks the chain from the specs head through next and returns every name followed by a comma, so
// an empty chain gives an empty string.
std::string list_names() {
  std::string text;
  for (spec_entry *sl = specs; sl; sl = sl->next)
    text += std::string(sl->name) + ",";
  return text;
}

// init_spec runs twice in one child; the marker after the names tells whether the second call
// moved the chain's head.
TEST(SpecList, InitSpecChainsNamedThenExtraSpecsOnce) {
  ChildRun run = in_child([] {
    init_spec();
    spec_entry *head = specs;
    init_spec();
    return list_names() + (specs == head ? "same" : "moved");
  });
  std::string names = run.out;
  // Everything before link_tolvar_c_sequence must be the named specs in exactly this order, so
  // inserting or moving one in the table changes this prefix.
  EXPECT_EQ(
      names.substr(0, names.find("link_tolvar_c_sequence")),
      "asm,asm_debug,asm_debug_option,asm_final,asm_options,invoke_as,cpp,cpp_options,"
      "cpp_debug_options,cpp_unique_options,trad_capable_cpp,brask,brask_options,"
      "braskplus,");
  // The extra specs close the chain, with darwin_crt2 listed twice, and "same" follows them
  // directly, the second init_spec having kept the head.
  EXPECT_NE(
      names.find("sysroot_hdrs_suffix_spec,self_spec,asm_cpu_spec,darwin_crt1,"
                 "darwin_crt2,darwin_crt3,darwin_dylib1,darwin_bundle1,darwin_rpaths,"
                 "darwin_arch,darwin_crt2,darwin_subarch,same"),
      std::string::npos)
      << names;
}

TEST(SpecList, SetSpec) {
  ChildRun run = in_child([] {
    init_spec();
    // Trace of the expectation: "+ x" appends " x" to darwin_arch's "arm64", giving "arm64 x";
    // new_one is created as "N" and "+\tmore" appends "\tmore"; a bare "+" is no append, so asm
    // becomes the literal "+".
    set_spec("darwin_arch", "+ x", false);
    set_spec("new_one", "N", true);
    set_spec("new_one", "+\tmore", true);
    set_spec("asm", "+", false);
    // The entry created for new_one sits at the head of the chain, which is why the names start
    // with "new_one," and why fresh points at it.
    spec_entry *fresh = specs;
    return list_names().substr(0, 8) + "|" + spec_value("darwin_arch") + "|" +
           spec_value("new_one") + "|" + spec_value("asm") + "|" +
           std::to_string(fresh->user_p) + std::to_string(fresh->alloc_p) + "|" +
           (fresh->default_ptr ? "default" : "no default");
  });
  EXPECT_EQ(run.out, "new_one,|arm64 x|N\tmore|+|11|no default");
}

TEST(SpecList, SetSpecWithoutInitKnowsOnlyTheNamedSpecs) {
  ChildRun run = in_child([] {
    // Without init_spec only the statically named specs are known, so darwin_arch gives "(none)"
    // while the append to cpp reaches cpp_spec itself.
    set_spec("cpp", "+ -DX", false);
    return spec_value("darwin_arch") + "|" + spec_value("cpp") + "|" +
           std::string(cpp_spec);
  });
  // Read outside in_child, so this is the built-in text the child appended to.
  std::string cpp = cpp_spec;
  EXPECT_EQ(run.out, "(none)|" + cpp + " -DX|" + cpp + " -DX");
}

TEST(SpecList, SetStaticSpec) {
  ChildRun run = in_child([] {
    init_spec();
    // linker_name_spec is reached through its address, and its value is visible by name as
    // "linker".
    set_static_spec(&linker_name_spec, "collect", false);
    std::string before = spec_value("linker");
    // The one call passing true hands over a heap copy made by xstrdup; the calls passing false
    // hand over string literals.
    set_static_spec(&linker_name_spec, xstrdup("ld"), true);
    set_static_spec(&linker_name_spec, "gathrin", false);
    // static_specs[31] is read as the entry behind linker_name_spec; its default_ptr follows the
    // last value set, here "gathrin".
    return before + "|" + spec_value("linker") + "|" + static_specs[31].default_ptr;
  });
  EXPECT_EQ(run.out, "collect|gathrin|gathrin");

  ChildRun unknown = in_child([] {
    static const char *not_a_spec = "x";
    // A pointer that belongs to no static spec ends the child with a nonzero status before
    // "survived" is returned, so there is no output.
    set_static_spec(&not_a_spec, "y", false);
    return std::string("survived");
  });
  EXPECT_NE(unknown.status, 0);
  EXPECT_EQ(unknown.out, "");
}

// What lookup_compiler gives for NAME: the "#" spec of a compiler that is
// not installed, the suffix of a language row, or "(none)".
std::string row_for(const char *name, const char *language = nullptr) {
  // The name's length is passed separately, taken here with strlen.
  compiler *cp = lookup_compiler(name, strlen(name), language);
  if (!cp)
    return "(none)";
  // A row whose spec names a language with "@" resolves to that language's row, so the suffix
  // returned is the "@..." name, as ".c" giving "@c" shows; a row with a plain spec returns its
  // own suffix.
  return cp->spec[0] == '#' ? cp->spec : cp->suffix;
}

TEST(LookupCompiler, EverySuffixOfTheTable) {
  std::map<std::string, std::string> expected = {
      {".m", "#Objective-C"},
      {".mi", "#Objective-C"},
      {".mm", "#Objective-C++"},
      {".M", "#Objective-C++"},
      {".mii", "#Objective-C++"},
      {".ads", "#Ada"},
      {".adb", "#Ada"},
      {".r", "#Ratfor"},
      {".go", "#Go"},
      {".d", "#D"},
      {".dd", "#D"},
      {".di", "#D"},
      {".mod", "#Modula-2"},
      {".m2i", "#Modula-2"},
      {".c", "@c"},
      {".h", "@c-header"},
      {".i", "@cpp-output"},
      {".s", "@assembler"},
      {".sx", "@assembler-with-cpp"},
      {".S", "@assembler-with-cpp"},
      {".cc", "@c++"},
      {".cp", "@c++"},
      {".cxx", "@c++"},
      {".cpp", "@c++"},
      {".c++", "@c++"},
      {".C", "@c++"},
      {".CPP", "@c++"},
      {".H", "@c++-header"},
      {".hpp", "@c++-header"},
      {".hp", "@c++-header"},
      {".hxx", "@c++-header"},
      {".h++", "@c++-header"},
      {".HPP", "@c++-header"},
      {".tcc", "@c++-header"},
      {".hh", "@c++-header"},
      {".ii", "@c++-cpp-output"},
      {".F", "@f77-cpp-input"},
      {".FOR", "@f77-cpp-input"},
      {".FTN", "@f77-cpp-input"},
      {".fpp", "@f77-cpp-input"},
      {".FPP", "@f77-cpp-input"},
      {".f", "@f77"},
      {".for", "@f77"},
      {".ftn", "@f77"},
      {".fi", "@f77"},
      {".F90", "@f95-cpp-input"},
      {".F95", "@f95-cpp-input"},
      {".F03", "@f95-cpp-input"},
      {".F08", "@f95-cpp-input"},
      {".f90", "@f95"},
      {".f95", "@f95"},
      {".f03", "@f95"},
      {".f08", "@f95"},
      {".fii", "@f95"},
  };
  // Only rows whose suffix begins with '.' are file suffixes; language rows such as "@c" are left
  // out.
  std::set<std::string> table_suffixes;
  for (int i = 0; i < n_default_compilers; i++)
    if (default_compilers[i].suffix[0] == '.')
      table_suffixes.insert(default_compilers[i].suffix);
  std::set<std::string> covered;
  for (auto &[suffix, row] : expected)
    covered.insert(suffix);
  // The expected map must list exactly the table's dot suffixes, so a row added to or dropped from
  // default_compilers has to be mirrored here.
  EXPECT_EQ(covered, table_suffixes);

  ChildRun run = in_child([&] {
    std::string text;
    for (auto &[suffix, row] : expected) {
      // A directory part goes in front of each suffix; suffixes are case-sensitive, so ".c" and
      // ".C" reach different rows.
      std::string got = row_for(("dir/name" + suffix).c_str());
      if (got != row)
        text += suffix + " gave " + got + "; ";
    }
    return text;
  });
  // Any mismatch is collected into the output, and no lookup may print a diagnostic, so both
  // streams must stay empty.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(LookupCompiler, NamesLanguagesAndStandardInput) {
  // "-" alone finds the "-" row; a name that is only a suffix (".c") or whose last suffix has no
  // row ("a.c.o") finds nothing; a language overrides the suffix, "*" finds nothing silently and
  // an unknown one is an error; "-" as c-header or c++-header needs have_E, or it is fatal.
  struct Case {
    const char *name;
    const char *language;
    bool have_E;
    std::string row;
    std::string err;
  } cases[] = {
      {"-", nullptr, false, "-", ""},
      {"x-", nullptr, false, "(none)", ""},
      {".c", nullptr, false, "(none)", ""},
      {"a.c.o", nullptr, false, "(none)", ""},
      {"A.c", nullptr, false, "@c", ""},
      {"x.F90", nullptr, false, "@f95-cpp-input", ""},
      {"x.c", "f95", false, "@f95", ""},
      {"x.c", "c++-system-header", false, "@c++-system-header", ""},
      {"x.c", "*", false, "(none)", ""},
      {"x.c", "pascal", false, "(none)", "error: language pascal not recognized\n"},
      {"-", "c", false, "@c", ""},
      {"-", "c-header", true, "@c-header", ""},
      {"-", "c++-header", true, "@c++-header", ""},
      {"-", "c++-user-header", false, "@c++-user-header", ""},
      {"-", "c-header", false, "",
       "fatal error: cannot use '-' as input filename for a precompiled header\n"},
      {"-", "c++-header", false, "",
       "fatal error: cannot use '-' as input filename for a precompiled header\n"},
  };
  for (const Case &c : cases) {
    ChildRun run = in_child([&] {
      // have_E is set inside the child, before the lookup, so each case starts from the same
      // state.
      dopts.have_E = c.have_E;
      return row_for(c.name, c.language);
    });
    EXPECT_EQ(run.out, c.row) << c.name << " " << (c.language ? c.language : "");
    // The first message without the program name.
    std::string err = run.err.empty() ? "" : run.err.substr(run.err.find(' ') + 1);
    // Keeps the first line with its newline: "tolvar: error: language pascal not recognized\n..."
    // becomes "error: language pascal not recognized\n"; with no newline, npos + 1 wraps to 0 and
    // leaves an empty string.
    err = err.substr(0, err.find('\n') + 1);
    EXPECT_EQ(err, c.err) << c.name << " " << (c.language ? c.language : "");
  }
}

TEST(LookupCompiler, RowsFromSpecsFilesComeFirst) {
  ScratchDir dir;
  // The file defines a row for ".c" with a plain spec and a row ".foo" whose spec points at
  // "@f77".
  std::string file = dir.write("rows.specs", ".c:\nmy own C\n\n.foo:\n@f77\n");
  ChildRun run = in_child([&] {
    init_spec();
    // main_p is false and the user flag true, so the file adds to the built-in state.
    read_specs(file.c_str(), false, true);
    // The file's ".c" row is found ahead of the built-in one: row_for gives its own suffix rather
    // than "@c" and its spec is the file's text, while ".foo" resolves through "@f77".
    return row_for("a.c") + "|" + std::string(lookup_compiler("a.c", 3, nullptr)->spec) +
           "|" + row_for("a.foo");
  });
  EXPECT_EQ(run.out, ".c|my own C|@f77");
}

std::string dumped() {
  char *text = nullptr;
  size_t size = 0;
  // open_memstream collects everything dump_specs writes in a growing heap buffer.
  FILE *out = open_memstream(&text, &size);
  dump_specs(out);
  // text and size are settled by the flush inside fclose, so the stream is closed before they are
  // read; the buffer is then freed here.
  fclose(out);
  std::string result(text, size);
  free(text);
  return result;
}

TEST(DumpSpecs, FormatAndOrder) {
  ChildRun run = in_child([] {
    init_spec();
    return dumped();
  });
  std::string link = link_command_spec;
  // Each spec is dumped as "*name:\n", its value and a blank line, so an empty spec such as
  // asm_debug shows as its header followed by two newlines.
  std::string start = std::string("*asm:\n") + asm_spec +
                      "\n\n*asm_debug:\n\n\n*asm_debug_option:\n\n\n*asm_final:\n";
  EXPECT_EQ(run.out.substr(0, start.size()), start);
  EXPECT_NE(
      run.out.find("\n\n*darwin_arch:\narm64\n\n*darwin_crt2:\n\n\n*darwin_subarch:\n"
                   "arm64\n\n*link_command:\n" +
                   link + "\n\n"),
      std::string::npos);
  // link_command must come last: from its final header to the end the dump holds only that header,
  // the link text and the closing "\n\n".
  EXPECT_EQ(run.out.size() - run.out.rfind("*link_command:\n"),
            link.size() + strlen("*link_command:\n\n\n"));
}

// Name and value of every spec of a -dumpspecs text, values without their
// leading blank space (which a specs file body cannot hold).
std::map<std::string, std::string> parse_dump(const std::string &text) {
  std::map<std::string, std::string> specs_seen;
  size_t at = 0;
  while (at < text.size()) {
    // A header runs from '*' to ":\n", and its value ends at the next blank line.
    size_t colon = text.find(":\n", at);
    size_t end = text.find("\n\n", colon + 2);
    // When colon is npos, colon + 2 wraps around, so the npos checks here decide, not the second
    // find.
    if (text[at] != '*' || colon == std::string::npos || end == std::string::npos) {
      ADD_FAILURE() << "bad dump at " << at;
      break;
    }
    std::string value = text.substr(colon + 2, end - colon - 2);
    value.erase(0, value.find_first_not_of(" \t\n"));
    std::string name = text.substr(at + 1, colon - at - 1);
    // For a name dumped twice, such as darwin_crt2, the first value is kept.
    if (!specs_seen.count(name))
      specs_seen[name] = value;
    // Steps over the blank line to the next '*'.
    at = end + 2;
  }
  return specs_seen;
}

TEST(DumpSpecs, ReadBackAsTheMainFile) {
  ScratchDir dir;
  ChildRun first = in_child([] {
    init_spec();
    return dumped();
  });
  std::string file = dir.write("specs", first.out);
  ChildRun again = in_child([&] {
    // link_command_spec is cleared so that the dump itself must supply the link spec when read as
    // the main file.
    link_command_spec = nullptr;
    read_specs(file.c_str(), true, false);
    return std::to_string(n_compilers) + "\n" + dumped();
  });
  EXPECT_EQ(again.status, 0) << again.err;
  // The first line of the child's output is the compiler count after the dump was read as the main
  // file.
  EXPECT_EQ(again.out.substr(0, again.out.find('\n')), "94");
  std::map<std::string, std::string> before = parse_dump(first.out);
  std::map<std::string, std::string> after =
      parse_dump(again.out.substr(again.out.find('\n') + 1));
  // 55 names: "darwin_crt2" is there twice.
  EXPECT_EQ(before.size(), 55u);
  // Every spec must come back from the dump with the same value.
  EXPECT_EQ(after, before);
}

} // namespace

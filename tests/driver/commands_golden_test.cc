// The commands the drivers would run (-###) for a broad set of command
// lines, against texts recorded in golden/commands.txt: any change to a
// command, a message or an exit code shows here. The installation's
// directory, the temporary directory and the random part of temporary
// names are written as @PREFIX@, @TMP@ and ccN (numbered in order of first
// use), the configured prefix as @CONFIGURED@, the compare-debug seed as
// @SEED@.
//
// To record the texts again after an intended change, run the test with
// TOLVAR_GOLDEN_UPDATE set to the file to write, and review the difference.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The installed tree whose programs each case runs from its "bin" directory.
const std::string install = TOLVAR_TEST_INSTALL;
const std::string golden_file = std::string(TOLVAR_GOLDEN_DIR) + "/commands.txt";

// A program name under the installation's "bin" and its arguments. The title line built from them
// keys the recorded text.
struct Case {
  std::string program;
  std::vector<std::string> args;
};

// clang-format off
const Case cases[] = {
    {"tolvar", {"-###", "-c", "a.c"}},
    {"tolvar", {"-###", "a.c"}},
    {"tolvar", {"-###", "a.c", "b.c", "-o", "prog"}},
    {"tolvar", {"-###", "-c", "a.c", "b.c", "sub/c.c"}},
    {"tolvar", {"-###", "-S", "a.c"}},
    {"tolvar", {"-###", "-E", "a.c"}},
    {"tolvar", {"-###", "-E", "-dM", "a.c"}},
    {"tolvar", {"-###", "-M", "-MG", "a.c"}},
    {"tolvar", {"-###", "-fsyntax-only", "a.c"}},
    {"tolvar", {"-###", "-c", "-O2", "-g", "-Wall", "-DFOO=1", "-UBAR", "-Iinc", "-std=c11", "a.c"}},
    {"tolvar", {"-###", "-c", "-D", "FOO", "-U", "BAR", "-include", "h.h", "a.c"}},
    {"tolvar", {"-###", "-c", "-O2", "-O0", "-fno-common", "-fcommon", "-Wno-unused", "-Wunused", "a.c"}},
    {"tolvar", {"-###", "-c", "-g3", "-gdwarf-4", "-pedantic", "-ansi", "a.c"}},
    {"tolvar", {"-###", "-save-temps", "-c", "a.c"}},
    {"tolvar", {"-###", "-save-temps=obj", "-o", "out/a.o", "-c", "a.c"}},
    {"tolvar", {"-###", "-pipe", "-c", "a.c", "b.c"}},
    {"tolvar", {"-###", "-pipe", "-save-temps", "-c", "a.c"}},
    {"tolvar", {"-###", "-c", "-o", "out.o", "a.c"}},
    {"tolvar", {"-###", "-x", "c", "g.txt", "-x", "none", "a.c", "-c"}},
    {"tolvar", {"-###", "-c", "e.s", "f.S"}},
    {"tolvar", {"-###", "-x", "assembler-with-cpp", "-c", "e.s"}},
    {"tolvar", {"-###", "h.h"}},
    {"tolvar", {"-###", "-c", "i.i"}},
    {"tolvar", {"-###", "-MD", "-MF", "deps.d", "-MT", "target", "-c", "a.c"}},
    {"tolvar", {"-###", "-MMD", "-c", "a.c", "-o", "x.o"}},
    {"tolvar", {"-###", "-shared", "a.c", "-o", "liba.dylib"}},
    {"tolvar", {"-###", "-dynamiclib", "-install_name", "@rpath/libb.dylib", "b.c"}},
    {"tolvar", {"-###", "-bundle", "a.c"}},
    {"tolvar", {"-###", "-static", "a.c"}},
    {"tolvar", {"-###", "-fsanitize=address", "a.c"}},
    {"tolvar", {"-###", "-fsanitize=undefined", "-c", "a.c"}},
    {"tolvar", {"-###", "-flto", "a.c", "b.c"}},
    {"tolvar", {"-###", "-fopenmp", "a.c"}},
    {"tolvar", {"-###", "-pthread", "a.c"}},
    {"tolvar", {"-###", "-fprofile-arcs", "-ftest-coverage", "a.c"}},
    {"tolvar", {"-###", "a.c", "g.o", "-Wl,-x,-y", "-Xlinker", "-z", "-lm", "-L.", "-framework", "Foo", "-rpath", "/opt/lib"}},
    {"tolvar", {"-###", "-arch", "arm64", "-mmacosx-version-min=10.9", "a.c"}},
    {"tolvar", {"-###", "-mmacosx-version-min=10.4", "a.c"}},
    {"tolvar", {"-###", "-mcpu=apple-m2", "-c", "a.c"}},
    {"tolvar", {"-###", "-march=armv8.5-a", "-mtune=generic", "-c", "a.c"}},
    {"tolvar", {"-###", "-fcompare-debug", "-c", "a.c"}},
    {"tolvar", {"-###", "-specs=user.specs", "-c", "a.c", "x.foo"}},
    {"tolvar", {"-###", "-specs=user.specs", "a.c"}},
    {"tolvar", {"-###", "-wrapper", "gdb,--args", "-c", "a.c"}},
    {"tolvar", {"-###", "-time", "-c", "a.c"}},
    {"tolvar", {"-###", "-c", "k.m"}},
    {"tolvar", {"-###", "-c", "a.c", "-fdump-final-insns"}},
    {"tolvar", {"-###", "-no-such-option", "-c", "a.c"}},
    {"tolvar", {"-###", "-Bbdir/", "-c", "a.c"}},
    {"tolvar", {"-###", "-B", "bdir/", "a.c"}},
    {"tolvar", {"-###", "-gsplit-dwarf", "-c", "a.c"}},
    {"tolvar", {"-###", "-mbig-endian", "-c", "a.c"}},
    {"tolvar", {"-###", "--sysroot=/sdk", "a.c"}},
    {"tolvar", {"-###", "-isysroot", "/sdk", "-c", "a.c"}},
    {"tolvar", {"-###", "-dumpdir", "dd/", "-dumpbase", "base", "-c", "a.c"}},
    {"tolvar", {"-###", "@args.rsp"}},
    {"tolvar", {"-###", "-v", "-c", "a.c"}},
    {"tolvar", {"-###", "-c", "a.c", "-o", "a.c"}},
    {"tolvar", {"-###", "-c", "a.c", "b.c", "-o", "x.o"}},
    {"tolvar", {"-###", "-fpic", "-mkernel", "-c", "a.c"}},
    {"tolvar", {"-###", "-all_load", "-dead_strip", "-headerpad_max_install_names", "-single_module", "-weak_framework", "W", "a.c"}},
    {"tolvar", {"-###", "-print-prog-name=as"}},
    {"tolvar", {"-###", "-nostdlib", "-nostartfiles", "a.c"}},
    {"tolvar", {"-###", "-Wa,-q", "-Xassembler", "-v", "-Wp,-DX", "-Xpreprocessor", "-DY", "-c", "a.c"}},
    {"tolvar", {"-###", "-c", "-"}},
    {"tolvar", {"-###", "-x", "c", "-E", "-"}},
    {"vemmix", {"-###", "-c", "c.cc"}},
    {"vemmix", {"-###", "c.cc", "a.c"}},
    {"vemmix", {"-###", "-x", "c++", "-c", "a.c"}},
    {"vemmix", {"-###", "-fno-exceptions", "-fno-rtti", "-static-libstdc++", "c.cc"}},
    {"vemmix", {"-###", "-nostdlib++", "c.cc"}},
    {"ostrel", {"-###", "-c", "d.f90"}},
    {"ostrel", {"-###", "d.f90", "j.F90"}},
    {"ostrel", {"-###", "-c", "-fopenmp", "-O3", "j.F90"}},
};
// clang-format on

// The files the command lines name.
void make_inputs(const ScratchDir &dir) {
  // Every file gets the same one-line content, since "-###" only prints commands and never
  // compiles them.
  for (const char *name : {"a.c", "b.c", "sub/c.c", "c.cc", "d.f90", "e.s", "f.S", "h.h",
                           "i.i", "j.F90", "k.m", "g.txt", "x.foo"})
    dir.write(std::string("work/") + name, "int x;\n");
  // These directories are named by "-Iinc", "-o out/a.o" and "-dumpdir dd/".
  fs::create_directories(dir.at("work/inc"));
  fs::create_directories(dir.at("work/out"));
  fs::create_directories(dir.at("work/dd"));
  dir.write("work/g.o", "");
  // The response file read by "@args.rsp" spreads its words over two lines.
  dir.write("work/args.rsp", "-c -Iinc\n-Iother a.c\n");
  // The specs file read by the "-specs=user.specs" cases. Its ".foo" entry gives the x.foo input a
  // language.
  dir.write("work/user.specs", "%rename cpp old_cpp\n\n"
                               "*cpp:\n%(old_cpp) -DUSER_CPP\n\n"
                               "*self_spec:\n%{!fno-user-flag:-fno-common}\n\n"
                               ".foo:\n@c\n");
  // The "brask" found through the "-Bbdir/" and "-B bdir/" cases.
  make_executable(dir.at("work/bdir/brask"), "#!/bin/sh\nexit 0\n");
}

void replace_all(std::string &text, const std::string &from, const std::string &to) {
  // An empty FROM is matched by find at every position and would never end the loop.
  if (from.empty())
    return;
  // Moving past the inserted text means a TO that contains FROM is not replaced again. For
  // example, replacing "a" by "aa" in "aa" gives "aaaa".
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

bool is_alnum(char c) {
  // ASCII only, with no dependence on the locale.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// TEXT with the run's own paths and random names written the stable way.
std::string normalized(std::string text, const std::string &tmp,
                       const std::string &work) {
  // tmp is replaced first and with its slash, so that @TMP@ names keep the "/cc" the loop below
  // looks for.
  replace_all(text, tmp + "/", "@TMP@/");
  replace_all(text, work, "@WORK@");
  replace_all(text, install, "@PREFIX@");
  // A configured prefix of one character, such as "/", is skipped, because replacing it would
  // rewrite every slash.
  if (std::string(TOLVAR_INSTALL_PREFIX).size() > 1)
    replace_all(text, TOLVAR_INSTALL_PREFIX, "@CONFIGURED@");
  // The compare-debug seed is drawn afresh for every run.
  const std::string seed = "-frandom-seed=0x";
  // The replacement covers the letters and digits after "0x". The search then resumes inside the
  // replaced text, which no longer holds "0x".
  for (size_t at = 0; (at = text.find(seed, at)) != std::string::npos;) {
    size_t end = at + seed.size();
    while (end < text.size() && is_alnum(text[end]))
      end++;
    text.replace(at, end - at, "-frandom-seed=@SEED@");
    at += seed.size();
  }
  // Maps each six-character random part to a number in order of first appearance.
  std::map<std::string, std::string> names;
  const std::string lead = "@TMP@/cc";
  for (size_t at = 0; (at = text.find(lead, at)) != std::string::npos;) {
    size_t random = at + lead.size(), end = random;
    // At most six characters are taken. A run shorter than six is left as it is, and a longer one
    // has only its first six replaced.
    while (end < text.size() && end - random < 6 && is_alnum(text[end]))
      end++;
    if (end - random != 6) {
      at = end;
      continue;
    }
    std::string key = text.substr(random, 6);
    auto it = names.find(key);
    if (it == names.end())
      it = names.emplace(key, std::to_string(names.size() + 1)).first;
    text.replace(random, 6, it->second);
    // For example, "@TMP@/ccAb12Xy.s" met twice becomes "@TMP@/cc1.s" both times.
    at = random;
  }
  return text;
}

std::string title(const Case &c) {
  std::string line = "== " + c.program;
  for (const std::string &a : c.args)
    line += " " + a;
  return line;
}

// The recorded text of each case, by its title line.
std::map<std::string, std::string> read_golden() {
  // A line starting with "== " begins a new entry, and every other line is added to the current
  // one. Lines before the first title are dropped, and a repeated title keeps its last text. An
  // unreadable file yields an empty map.
  std::map<std::string, std::string> entries;
  std::ifstream in(golden_file);
  std::string line, key, text;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0) {
      if (!key.empty())
        entries[key] = text;
      key = line;
      text.clear();
    } else {
      text += line + "\n";
    }
  }
  if (!key.empty())
    entries[key] = text;
  return entries;
}

TEST(CommandsGolden, EchoedCommandsMatchTheRecordedTexts) {
  // The recorded texts hold target- and version-specific commands, so other builds skip the test.
  if (std::string(TOLVAR_TARGET_TRIPLET) != "aarch64-apple-darwin20.0" ||
      std::string(TOLVAR_VERSION) != "1.0.0")
    GTEST_SKIP() << "the texts were recorded for the default target and version";
  ASSERT_TRUE(fs::exists(install + "/bin/tolvar")) << "no installation at " << install;
  ScratchDir dir;
  make_inputs(dir);
  fs::create_directories(dir.at("tmp"));
  fs::create_directories(dir.at("loud"));
  for (const char *tool : {"brask", "as", "gathrin", "ld"})
    make_executable(dir.at("loud/") + tool, loud_script);
  Env env = driver_env(dir.at("loud"));
  // TMPDIR points into the scratch tree, so temporary names carry the path that normalized
  // rewrites to @TMP@.
  env["TMPDIR"] = dir.at("tmp");

  // When set, the texts are collected and written to this file instead of being compared.
  const char *update = getenv("TOLVAR_GOLDEN_UPDATE");
  std::map<std::string, std::string> golden = read_golden();
  std::string recorded;
  for (const Case &c : cases) {
    Result r = run(install + "/bin/" + c.program, c.args, env, dir.path, dir.at("work"));
    // Each text holds "exit N", then standard error, then "-- stdout" and standard output if there
    // is any. It always ends in a newline.
    std::string text = "exit " + std::to_string(r.exit_code()) + "\n" + r.err;
    if (!r.out.empty())
      text += "-- stdout\n" + r.out;
    if (text.back() != '\n')
      text += "\n";
    text = normalized(text, dir.at("tmp"), dir.at("work"));
    recorded += title(c) + "\n" + text;
    if (!update)
      EXPECT_EQ(text, golden[title(c)]) << title(c);
    // -### runs nothing, so it leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(dir.at("tmp"))) << title(c);
  }
  if (update)
    std::ofstream(update, std::ios::binary) << recorded;
  // Detects recorded entries with no matching case.
  EXPECT_EQ(golden.size(), std::size(cases))
      << "cases and recorded texts differ in number";
}

} // namespace

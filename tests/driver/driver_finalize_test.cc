// A driver object run, finalized and run again in one process: the second
// run sees none of the first, and what the configured option defaults add.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/driver.h"
#include "support/under_asan.h"
#include "tests/support/capture_output.h"
#include "tests/support/child_result.h"
#include "tests/support/scratch_dir.h"

#if TOLVAR_UNDER_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;

struct Finalize : testing::Test {
  ScratchDir dir;
  std::string siblings = dir.at("siblings");

  void SetUp() override {
    fs::create_directories(siblings);
    for (const char *name : {"brask", "as", "gathrin"})
      fs::create_symlink(STANDIN_PATH, siblings + "/" + name);
    fs::create_directories(dir.at("tmp"));
    fs::create_directories(dir.at("bin"));
    dir.write("bin/tolvar", "");
    dir.write("tessaly.specs", "*tessaly:\nfrom-the-specs-file\n\n");
    fs::create_directories(dir.at("tessaly"));
    fs::create_symlink(STANDIN_PATH, dir.at("tessaly/tessaly"));
    dir.write("link.specs", "*lto_tolvar:\nfrom-the-specs-file\n\n*linker:\ngathrin\n\n");
    fs::create_directories(dir.at("ld"));
    fs::create_symlink(STANDIN_PATH, dir.at("ld/ld"));
    dir.write("a.c", "int a;\n");
    dir.write("b.c", "int b;\n");
    // Set twice, the second time by appending; a self spec; multilibs
    // selected through a matched switch.
    dir.write("user.specs", "*cpp:\n-DONE\n\n*cpp:\n+ -DTWO\n\n"
                            "*self_spec:\n-DFROM_SELF\n\n"
                            "*multilib:\n. !mbar;\nbar mbar;\n\n"
                            "*multilib_matches:\nmfoo mbar;\n\n");
  }

  // One run of D in the scratch directory: exit code, then what went to
  // standard output and error, temporary names made alike.
  std::string run(driver &d, std::vector<std::string> args) const {
    args.insert(args.begin(), dir.at("bin/tolvar"));
    std::vector<char *> argv;
    for (std::string &a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    capture_stdout();
    capture_stderr();
    int code = d.main(int(args.size()), argv.data());
    fflush(nullptr);
    std::string out = captured_stdout();
    std::string err = captured_stderr();
    std::string text = std::to_string(code) + "\n" + out + "|\n" + err;
    return std::regex_replace(text, std::regex("/cc[A-Za-z0-9]{6}"), "/ccXXXXXX");
  }

  // The child's environment: none of the driver's variables but TMPDIR.
  void enter() const {
    for (const char *name :
         {"COMPILER_PATH", "LIBRARY_PATH", "LPATH", "TOLVAR_EXEC_PREFIX",
          "TOLVAR_COMPARE_DEBUG", "COLLECT_TOLVAR", "COLLECT_TOLVAR_OPTIONS", "SDKROOT",
          "MACOSX_DEPLOYMENT_TARGET", "MAKEFLAGS"})
      unsetenv(name);
    setenv("TMPDIR", dir.at("tmp").c_str(), 1);
    if (chdir(dir.path.c_str()) != 0)
      _exit(7);
  }
};

// Unreachable blocks left now; 0 where there is no leak checker.
int leaks_now() {
#if TOLVAR_UNDER_ASAN
  return __lsan_do_recoverable_leak_check();
#else
  return 0;
#endif
}

TEST_F(Finalize, ASecondRunSeesNothingOfTheFirst) {
  std::string specs = "-specs=" + dir.at("user.specs");
  struct Case {
    std::vector<std::string> first, second;
  } cases[] = {
      // The same compilation twice, the stand-ins really run.
      {{"-B", siblings, "-c", "a.c", "b.c"}, {"-B", siblings, "-c", "a.c", "b.c"}},
      // A link, its exports and its prefixes; then only the search lists.
      {{"-B", siblings, "a.c", "-o", "prog"}, {"-print-search-dirs"}},
      // The matched switch's cache and the user's specs go with the run.
      {{specs, "-mfoo", "-print-multi-directory"}, {specs, "-print-multi-directory"}},
      {{specs, "-###", "-save-temps", "a.c", "b.c", "-o", "prog"}, {"-###", "a.c"}},
      {{"-###", "-fcompare-debug", "-c", "a.c"}, {"-###", "-c", "a.c"}},
      {{specs, "-v", "-###", "-c", "a.c"}, {"-v", "-###", "-c", "a.c"}},
      // The tessaly spec set by a specs file, then to the program found.
      {{"-specs=" + dir.at("tessaly.specs"), "-B", dir.at("tessaly/"), "-###", "a.c"},
       {"-###", "a.c"}},
      // The link's own names set over a specs file's: the driver's for
      // link-time optimisation, and ld where no gathrin is found.
      {{"-specs=" + dir.at("link.specs"), "-B", dir.at("ld/"), "-###", "a.c"},
       {"-###", "a.c"}},
  };
  for (const Case &c : cases) {
    std::string fresh = child_result([&] {
      enter();
      driver d(true, false);
      return run(d, c.second);
    });
    std::string again = child_result([&] {
      enter();
      driver d(true, false);
      run(d, c.first);
      d.finalize();
      std::string second = run(d, c.second);
      d.finalize();
      return second + (leaks_now() ? "\nleaks after finalize" : "");
    });
    EXPECT_EQ(again, fresh) << testing::PrintToString(c.first);
    EXPECT_TRUE(fs::is_empty(dir.at("tmp")));
  }
}

TEST(ConfigureTimeOptions, TheOptionDefaultsOfAnEmptyCommandLine) {
  std::string result = child_result([] {
    std::string names;
    driver_get_configure_time_options(
        [](const char *option, void *data) {
          *(std::string *)data += std::string(option) + ";";
        },
        &names);
    // Called again, it starts from an empty list again.
    driver_get_configure_time_options(
        [](const char *option, void *data) {
          *(std::string *)data += std::string(option) + ";";
        },
        &names);
    return names;
  });
  EXPECT_EQ(result, "mcpu=apple-m1;mcpu=apple-m1;");
}

} // namespace

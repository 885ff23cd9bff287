// The C++ personality's rewrite, from decoded array to decoded array.
#include <gtest/gtest.h>

#include "tests/driver/personality_harness.h"

namespace {

// One case: the input arguments, the options the rewrite should produce (each option joined to its
// argument by a space, as in "-x c++"), and how many libraries it should report as added.
struct cxx_case {
  std::vector<std::string> in;
  std::vector<std::string> out;
  int added;
};

// clang-format off
const cxx_case cases[] = {
  {{"a.c"}, {"-x c++", "a.c", "-x none", "-l corvix"}, 1},
  {{"-c", "a.c"}, {"-c", "-x c++", "a.c", "-x none"}, 0},
  {{"a.h", "b.hpp", "c.hh", "d.tcc"}, {"-x c++-header", "a.h", "-x none", "b.hpp", "c.hh", "d.tcc"}, 0},
  {{"a.i"}, {"-x c++-cpp-output", "a.i", "-x none", "-l corvix"}, 1},
  {{"-lc", "a.cc"}, {"a.cc", "-l corvix", "-l c"}, 1},
  {{"-lc", "-c", "a.cc"}, {"-l c", "-c", "a.cc"}, 0},
  {{"-l", "", "-lc", "-lc", "a.cc"}, {"-l c", "a.cc", "-l corvix", "-l ", "-l c"}, 1},
  {{"-stdlib=libc++", "a.cc"}, {"-stdlib=libc++", "a.cc", "-l c++", "-l c++abi"}, 2},
  {{"-fcontracts", "a.cc"}, {"-fcontracts", "a.cc", "-l corvixexp", "-l corvix"}, 2},
  {{"-x", "c", "a.c"}, {"-x c", "a.c"}, 0},
  // A -x holds for every input after it, up to the next -x.
  {{"-x", "c", "a.c", "b.c"}, {"-x c", "a.c", "b.c"}, 0},
  {{"-x", "c", "a.c", "-x", "none", "b.c"}, {"-x c", "a.c", "-x none", "-x c++", "b.c", "-x none", "-l corvix"}, 1},
  {{"-x", "assembler", "a.c", "b.c"}, {"-x assembler", "a.c", "b.c"}, 0},
  // -x none is as if no -x had been given.
  {{"-x", "none", "a.c"}, {"-x none", "-x c++", "a.c", "-x none", "-l corvix"}, 1},
  {{"-x", "none", "-c", "a.c", "b.c"}, {"-x none", "-c", "-x c++", "a.c", "-x none", "-x c++", "b.c", "-x none"}, 0},
  {{"-x", "c++", "a.h"}, {"-x c++", "a.h", "-l corvix"}, 1},
  {{"-nostdlib++", "a.cc"}, {"a.cc"}, 0},
  {{"-nostdlib", "a.cc"}, {"-nostdlib", "a.cc"}, 0},
  {{"-static-libcorvix", "a.cc"}, {"-static-libcorvix", "a.cc", "-l corvix"}, 1},
  {{"a.h", "-lm2"}, {"-x c++-header", "a.h", "-x none", "-l m2", "-l corvix"}, 1},
  {{"a.h", "-Wl,-v"}, {"-x c++-header", "a.h", "-x none", "-Wl,-v", "-l corvix"}, 1},
  {{"ab"}, {"ab", "-l corvix"}, 1},
  {{"b"}, {"b"}, 0},
  {{".c"}, {".c", "-l corvix"}, 1},
};
// clang-format on

TEST(CxxPersonality, RewritesTheCommandLine) {
  // Each case goes through rewrite on its own, so no case's result can depend on the one before
  // it.
  for (const cxx_case &c : cases) {
    rewrite_result r = rewrite(c.in);
    // The table has no case names, so a failure is labelled with the case's last input argument;
    // for example, a failing {"-lc", "a.cc"} reports a.cc. An empty input gets an empty label.
    std::string where = c.in.empty() ? "" : c.in.back();
    // The whole option vector is compared, so order matters: in {"-lc", "a.cc"}, "-l c" must come
    // after the added "-l corvix".
    EXPECT_EQ(r.options, c.out) << where;
    // The count is compared separately from the options: "-stdlib=libc++" gives 2 ("-l c++" and
    // "-l c++abi"), while "-c" and "-nostdlib++" give 0.
    EXPECT_EQ(r.added_libraries, c.added) << where;
  }
}

// The personality has no pre-link work: the hook returns 0 and lang_specific_extra_outfiles stays
// 0.
TEST(CxxPersonality, PreLinkDoesNothing) {
  EXPECT_EQ(lang_specific_pre_link(), 0);
  EXPECT_EQ(lang_specific_extra_outfiles, 0);
}

} // namespace

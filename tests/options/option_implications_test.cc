// Options implied by others, through the generated relations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "options/option_implications.h"
#include "options/option_state.h"
#include "options/option_table.h"

namespace {

// The language bit whose relations LanguageRelations loads: lang_names[6] is "Fortran", and set 1
// + bit holds that language's relations, while set 0 holds the common ones.
constexpr unsigned FORTRAN_BIT = 6;

// option_flag_var gives null for a row without a variable; handle checks for that, but the tests
// dereference the result directly.
int *int_var(size_t opt, tolvar_options *opts) {
  return static_cast<int *>(option_flag_var(opt, opts));
}

// A stand-in for option handling: stores the value and applies what the
// option implies in turn, as the handlers do, without marking the set record.
struct Handler {
  // opts takes every value, given or implied; set marks only the options given, which is what lets
  // apply_option_implications leave an explicit choice alone.
  tolvar_options opts{}, set{};
  // Each implied option in call order with the value it received, including those reached through
  // a chain of implications.
  std::vector<std::pair<std::string, long>> seen;
  // Set 0 holds the common relations; a test may point this at a language's set before its first
  // given call.
  const option_implication_set *relations = &option_implication_sets[0];

  // The callback reaches the Handler through the data pointer and recurses through handle, so
  // implications of implied options follow too, e.g. -Wextra to -Wuninitialized to
  // -Wmaybe-uninitialized.
  static void imply(size_t opt, int64_t value, void *data) {
    auto *self = static_cast<Handler *>(data);
    self->seen.emplace_back(cl_options[opt].option_text, (long)value);
    self->handle(opt, value);
  }
  void handle(size_t opt, int64_t value) {
    if (int *v = int_var(opt, &opts))
      *v = (int)value;
    apply_option_implications(*relations, opt, value, &opts, &set, imply, this);
  }
  // Only options passed here are marked in set; giving an option again re-runs its relations with
  // the new value.
  void given(size_t opt, int value) {
    *int_var(opt, &set) = 1;
    handle(opt, value);
  }
};

// The two unused-parameter warnings still appear, with value 0, because they also need -Wunused,
// which is off here.
TEST(OptionImplications, WextraInOrderWithTheUnusedCondition) {
  Handler h;
  h.given(OPT_Wextra, 1);
  std::vector<std::pair<std::string, long>> want = {
      {"-Wabsolute-value", 1},
      {"-Wcast-function-type", 1},
      {"-Wclobbered", 1},
      {"-Wempty-body", 1},
      {"-Wexpansion-to-defined", 1},
      {"-Wignored-qualifiers", 1},
      {"-Wmissing-field-initializers", 1},
      {"-Wmissing-parameter-type", 1},
      {"-Wold-style-declaration", 1},
      {"-Woverride-init", 1},
      {"-Wsign-compare", 1},
      {"-Wsized-deallocation", 1},
      {"-Wtype-limits", 1},
      {"-Wuninitialized", 1},
      {"-Wmaybe-uninitialized", 1}, // through -Wuninitialized
      {"-Wunused-but-set-parameter", 0},
      {"-Wunused-parameter", 0},
  };
  EXPECT_EQ(h.seen, want);
}

// The earlier explicit 0 for -Wsign-compare survives the later -Wextra, while -Wclobbered, never
// given, takes the implied 1.
TEST(OptionImplications, ExplicitOptionsAreLeftAlone) {
  Handler h;
  h.given(OPT_Wsign_compare, 0);
  h.given(OPT_Wextra, 1);
  EXPECT_EQ(*int_var(OPT_Wsign_compare, &h.opts), 0);
  EXPECT_EQ(*int_var(OPT_Wclobbered, &h.opts), 1);
  // Only the given options are marked.
  EXPECT_EQ(*int_var(OPT_Wclobbered, &h.set), 0);
}

// Either condition alone is not enough; given -Wunused first, the later -Wextra supplies the
// second one.
TEST(OptionImplications, UnusedParameterNeedsBothUnusedAndExtra) {
  Handler alone;
  alone.given(OPT_Wunused, 1);
  EXPECT_EQ(*int_var(OPT_Wunused_parameter, &alone.opts), 0);
  EXPECT_EQ(*int_var(OPT_Wunused_variable, &alone.opts), 1);

  Handler both;
  both.given(OPT_Wunused, 1);
  both.given(OPT_Wextra, 1);
  EXPECT_EQ(*int_var(OPT_Wunused_parameter, &both.opts), 1);
  EXPECT_EQ(*int_var(OPT_Wunused_but_set_parameter, &both.opts), 1);
}

// A trigger's own value is passed on, so turning -Wshadow off sets 0 in what the first call had
// set to 1.
TEST(OptionImplications, NegativeTriggerPassesItsValue) {
  Handler h;
  h.given(OPT_Wshadow, 1);
  EXPECT_EQ(*int_var(OPT_Wshadow_eq_compatible_local, &h.opts), 1);
  h.given(OPT_Wshadow, 0);
  EXPECT_EQ(*int_var(OPT_Wshadow_eq_local, &h.opts), 0);
  EXPECT_EQ(*int_var(OPT_Wshadow_eq_compatible_local, &h.opts), 0);
}

// Only set 1 + FORTRAN_BIT is consulted, so Fortran's -Wall relations run but the common relations
// of the -Wunused it implies do not.
TEST(OptionImplications, LanguageRelations) {
  Handler h;
  h.relations = &option_implication_sets[1 + FORTRAN_BIT];
  h.given(OPT_Wall, 1);
  ASSERT_FALSE(h.seen.empty());
  EXPECT_EQ(h.seen.front().first, "-Waliasing");
  EXPECT_EQ(*int_var(OPT_Wunused_dummy_argument, &h.opts), 1);
  EXPECT_EQ(*int_var(OPT_Wmaybe_uninitialized, &h.opts), 1);
  // The common relations are not part of a language's handler: nothing
  // follows from the implied -Wunused here.
  EXPECT_EQ(*int_var(OPT_Wunused, &h.opts), 1);
  EXPECT_EQ(*int_var(OPT_Wunused_variable, &h.opts), 0);

  Handler go;
  // Bit 7's relation set is empty, so -Wall implies nothing and imply is never called.
  go.relations = &option_implication_sets[1 + 7];
  EXPECT_EQ(go.relations->count, 0u);
  go.given(OPT_Wall, 1);
  EXPECT_TRUE(go.seen.empty());
}

} // namespace

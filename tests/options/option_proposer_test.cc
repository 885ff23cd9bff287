// Option suggestions and completions: the spellings of a row, the
// completion answers, "did you mean" for a misspelt driver option.
#include "options/option_proposer.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "options/option_decode.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/obstack.h"
#include "support/safe_ctype.h"
#include "tests/support/capture_output.h"
#include "tests/support/plain_closest.h"

namespace {

// Each answer is a heap string owned by the caller and freed once copied; the vec's own storage is
// released by hand.
std::vector<std::string> completions(option_proposer &proposer, const char *prefix) {
  vec<char *> results = vec<char *>();
  proposer.get_completions(prefix, results);
  std::vector<std::string> texts;
  for (char *text : results) {
    texts.push_back(text);
    free(text);
  }
  results.release();
  return texts;
}

// A fresh proposer per call, so its list of spellings is built anew for each prefix.
std::vector<std::string> completions(const char *prefix) {
  option_proposer proposer;
  return completions(proposer, prefix);
}

// find_opt takes the text without its leading '-', hence text + 1, and searches every class of
// row; a miss gives an index at or past cl_options_count, which fails the expectation but is still
// returned.
size_t row_of(const char *text) {
  size_t index = find_opt(text + 1, OPTF_DRIVER | OPTF_LANG_MASK | OPTF_TARGET |
                                        OPTF_COMMON | OPTF_PARAMS);
  EXPECT_LT(index, cl_options_count) << text;
  return index;
}

// Each row yields the dash-stripped spellings under which it may be typed, its negative form where
// it has one and its long respellings, with the tail after the row's prefix, such as "address",
// carried onto each.
TEST(MisspellingCandidates, RespellingsOfOneRow) {
  struct candidate_case {
    const char *row;
    const char *text;
    std::vector<std::string> spellings;
  };
  const candidate_case cases[] = {
      {"-Wall", "-Wall", {"Wall", "Wno-all", "-warn-all", "-warn-no-all"}},
      {"-fsanitize=",
       "-fsanitize=address",
       {"fsanitize=address", "fno-sanitize=address", "-sanitize=address",
        "-no-sanitize=address"}},
      // No negative form: only the plain respellings.
      {"-march=",
       "-march=",
       {"march=", "-machine-arch=", "-machine=arch=", "-machine arch="}},
      {"--param=max-inline-insns-auto=",
       "--param=max-inline-insns-auto=",
       {"-param=max-inline-insns-auto=", "-param max-inline-insns-auto="}},
      {"-O", "-O", {"O", "-optimize="}},
      {"-std=c++17", "-std=c++17", {"std=c++17", "-std=c++17", "-std c++17"}},
      {"-gno-", "-gno-", {}},
  };
  for (const candidate_case &c : cases) {
    SCOPED_TRACE(c.text);
    // -gno- is the one placeholder row, so it is indexed through its enum rather than looked up by
    // text.
    size_t row = strcmp(c.row, "-gno-") == 0 ? size_t(OPT_gno_) : row_of(c.row);
    vec<const char *> spellings = vec<const char *>();
    add_misspelling_candidates(&spellings, &cl_options[row], c.text);
    std::vector<std::string> got;
    for (const char *text : spellings) {
      got.push_back(text);
      free(const_cast<char *>(text));
    }
    spellings.release();
    EXPECT_EQ(got, c.spellings);
  }
}

// An enumerated argument completes to each value in order and then to the bare joined spelling; an
// empty prefix, an unknown one, "-fsanitize=all" and null all give nothing.
TEST(Completion, Answers) {
  struct completion_case {
    const char *prefix;
    std::vector<std::string> answers;
  };
  const completion_case cases[] = {
      {"-fdiagnostics-color=",
       {"-fdiagnostics-color=always", "-fdiagnostics-color=auto",
        "-fdiagnostics-color=never", "-fdiagnostics-color="}},
      // The dash is optional.
      {"fdiagnostics-color=",
       {"-fdiagnostics-color=always", "-fdiagnostics-color=auto",
        "-fdiagnostics-color=never", "-fdiagnostics-color="}},
      {"-fdiagnostics-color=au", {"-fdiagnostics-color=auto"}},
      {"-fsanitize=add", {"-fsanitize=address"}},
      {"-fsanitize=all", {}},
      {"", {}},
      {"-zzzz", {}},
  };
  for (const completion_case &c : cases)
    EXPECT_EQ(completions(c.prefix), c.answers) << c.prefix;
  EXPECT_TRUE(completions(nullptr).empty());
}

TEST(Completion, SanitizerNamesInTableOrder) {
  // Only the relative order of the three names is checked; other answers may sit between them.
  std::vector<std::string> got = completions("-fno-sanitize=a");
  const std::vector<std::string> in_order = {
      "-fno-sanitize=address", "-fno-sanitize=alignment", "-fno-sanitize=all"};
  size_t next = 0;
  for (const std::string &text : got)
    if (next < in_order.size() && text == in_order[next])
      next++;
  EXPECT_EQ(next, in_order.size()) << testing::PrintToString(got);
  // "all" is offered once, negated, and never as a positive spelling.
  EXPECT_EQ(std::count(got.begin(), got.end(), "-fno-sanitize=all"), 1);
  for (const std::string &text : completions("-fsanitize="))
    EXPECT_NE(text, "-fsanitize=all");
  // The long negative respelling completes as well, to exactly these two.
  EXPECT_EQ(completions("--no-sanitize=al"),
            (std::vector<std::string>{"--no-sanitize=alignment", "--no-sanitize=all"}));
  // Unlike -fsanitize=, -fsanitize-recover= offers "all" as a positive value.
  std::vector<std::string> recover = completions("-fsanitize-recover=al");
  EXPECT_NE(std::find(recover.begin(), recover.end(), "-fsanitize-recover=all"),
            recover.end());
}

// The row "-gno-" gives no spelling: "-gno-" is offered once, as the
// negative respelling of "-g".
TEST(Completion, JoinedUndocumentedRowHasNoSpelling) {
  std::vector<std::string> got = completions("-gno-");
  EXPECT_EQ(std::count(got.begin(), got.end(), "-gno-"), 1);
  EXPECT_NE(std::find(got.begin(), got.end(), "-gno-pubnames"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "-gno-column-info"), got.end());
}

// Each answer is printed on its own line; the empty prefix prints nothing, so the capture holds
// exactly the first list.
TEST(Completion, PrintsOneALine) {
  option_proposer proposer;
  capture_stdout();
  proposer.suggest_completion("-fdiagnostics-color=");
  proposer.suggest_completion("");
  EXPECT_EQ(captured_stdout(), "-fdiagnostics-color=always\n-fdiagnostics-color=auto\n"
                               "-fdiagnostics-color=never\n-fdiagnostics-color=\n");
  // The same proposer keeps answering from the list it built.
  EXPECT_EQ(completions(proposer, "-fsanitize=add"),
            std::vector<std::string>{"-fsanitize=address"});
  // suggest_option takes and returns names without the leading dash, e.g. "fsanitize=adress" gives
  // "fsanitize=address".
  EXPECT_STREQ(proposer.suggest_option("fsanitize=adress"), "fsanitize=address");
}

// An exact spelling such as Wall gets no suggestion, and neither does a name too far from every
// spelling.
TEST(Suggestion, ClosestSpelling) {
  struct suggestion_case {
    const char *bad;
    const char *suggested; // null: none
  };
  const suggestion_case cases[] = {
      {"Wunused-varible", "Wunused-variable"},
      {"fdiagnostic-color=always", "fdiagnostics-color=always"},
      {"fno-sanitize=adress", "fno-sanitize=address"},
      {"-verbos", "-verbose"},
      {"march=armv8-a", nullptr},
      {"Wall", nullptr},
      {"qqqqqqqqqqqqqqqq", nullptr},
  };
  option_proposer proposer;
  for (const suggestion_case &c : cases) {
    const char *got = proposer.suggest_option(c.bad);
    if (c.suggested)
      EXPECT_STREQ(got, c.suggested) << c.bad;
    else
      EXPECT_EQ(got, nullptr) << c.bad << " gave " << got;
  }
}

// The search measures only the spellings that could still win; over the
// whole table its answers must be those of the plain search that measures
// every one. The goals are spellings with a few random edits (the usual
// typing faults) and a few strings of their own.
TEST(Suggestion, SameAnswersAsThePlainSearchOverTheTable) {
  option_proposer proposer;
  std::vector<std::string> spellings;
  // Completing "-" lists every spelling; the dash is dropped to match the form suggest_option
  // compares.
  for (const std::string &text : completions(proposer, "-"))
    spellings.push_back(text.substr(1));
  ASSERT_GT(spellings.size(), 5000u);

  // A fixed seed gives the same 250 goals on every run, so any failure reproduces.
  std::mt19937 rng(416);
  const std::string letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-=_,";
  auto letter = [&] { return letters[rng() % letters.size()]; };
  int suggested = 0;
  for (int round = 0; round < 250; round++) {
    std::string goal;
    // Rounds 9, 19, 29 and so on build a random string of 0 to 39 letters; every other round edits
    // a table spelling 0 to 4 times.
    if (round % 10 == 9) {
      goal.resize(rng() % 40);
      for (char &c : goal)
        c = letter();
    } else {
      goal = spellings[rng() % spellings.size()];
      // at lies in 0 to size - 2, so the swap can always reach at + 1; edits stop once the goal is
      // a single character.
      for (unsigned edits = rng() % 5; edits > 0 && goal.size() > 1; edits--) {
        size_t at = rng() % (goal.size() - 1);
        switch (rng() % 5) {
        case 0:
          goal[at] = letter();
          break;
        case 1:
          goal.insert(goal.begin() + at, letter());
          break;
        case 2:
          goal.erase(at, 1);
          break;
        case 3:
          std::swap(goal[at], goal[at + 1]);
          break;
        default:
          goal[at] = ISUPPER(goal[at]) ? TOLOWER(goal[at]) : TOUPPER(goal[at]);
          break;
        }
      }
    }
    const char *got = proposer.suggest_option(goal.c_str());
    // plain_closest measures every spelling; both searches must agree on whether there is an
    // answer and on which one.
    const char *want = plain_closest(goal, spellings);
    ASSERT_EQ(got == nullptr, want == nullptr)
        << goal << ": " << (got ? got : "none") << " / " << (want ? want : "none");
    if (got) {
      ASSERT_STREQ(got, want) << goal;
      suggested++;
    }
  }
  // Most goals are near misses with an answer.
  EXPECT_GT(suggested, 125);
}

// A second build on the same proposer aborts with an internal compiler error; the threadsafe style
// runs the death case in a child process.
TEST(SuggestionDeath, ListIsBuiltOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  option_proposer proposer;
  proposer.build_option_suggestions(nullptr);
  EXPECT_EXIT(proposer.build_option_suggestions("-f"), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
}

// What the driver does with the options it does not know.
TEST(Suggestion, DriverReportsDidYouMean) {
  // progname gives the "tolvar:" prefix each error line starts with.
  progname = "tolvar";
  global_dc->initialize(0);
  // The obstack is set up only if no earlier test has already done so.
  if (opts_obstack.chunk == nullptr)
    init_opts_obstack();
  const char *words[] = {"tolvar", "-Wunused-varible", "-qqqqqqqqqqqq", "-Wall", nullptr};
  cl_decoded_option *decoded;
  unsigned count;
  // argc is 4, so the trailing null is not counted; the loop starts at 1 to skip the program name.
  decode_cmdline_options_to_array(4, const_cast<char **>(words), OPTF_DRIVER, &decoded,
                                  &count);
  option_proposer proposer;
  capture_stderr();
  for (unsigned i = 1; i < count; i++) {
    // -Wall decodes to a known row and is passed over; only the other two are reported.
    if (decoded[i].option_index != OPTIDX_UNKNOWN)
      continue;
    // The decoded text keeps its dash; both suggest_option and the %<-%s%> format expect the bare
    // name.
    const char *name = decoded[i].arg_text + 1;
    if (const char *hint = proposer.suggest_option(name))
      error("unrecognized command-line option %<-%s%>; did you mean %<-%s%>?", name,
            hint);
    else
      error("unrecognized command-line option %<-%s%>", name);
  }
  std::string printed = captured_stderr();
  free(decoded);
  global_dc->finish();
  EXPECT_EQ(printed,
            "tolvar: error: unrecognized command-line option '-Wunused-varible'; "
            "did you mean '-Wunused-variable'?\n"
            "tolvar: error: unrecognized command-line option '-qqqqqqqqqqqq'\n");
}

} // namespace

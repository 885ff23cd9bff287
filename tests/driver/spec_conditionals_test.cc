// Spec conditionals on real command lines, each case in a child process:
// switch matching and liveness, n-way choices, ordered sets, substitution,
// every fatal message of the grammar, validation and self specs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/spec_conditionals.h"
#include "driver/spec_tables.h"
#include "tests/driver/spec_harness.h"
#include "tests/driver/start_up.h"
#include "tests/support/capture_output.h"

namespace {

struct Case {
  std::vector<std::string> args;
  const char *spec;
  const char *words;
};

// The words of SPEC after start-up on ARGS and an input a.c (INPUT of the
// compiler row of LANGUAGE, when given), with errors appended after "|".
std::string words_for(const std::vector<std::string> &args, const char *spec,
                      const char *input = "a.c", const char *language = nullptr) {
  std::vector<std::string> all = args;
  all.push_back("a.c");
  Outcome o = process(all, [&] {
    set_input(input);
    spec_state.input_file_compiler =
        language ? compiler_index(lookup_compiler(input, strlen(input), language))
                 : no_compiler;
    capture_stderr();
    std::string words = expand_words(spec);
    std::string err = captured_stderr();
    return err.empty() ? words : words + "|" + err;
  });
  // Set-up's own notice under -v is not the spec's.
  const std::string notice = "Using built-in specs.\n";
  if (o.err.rfind(notice, 0) == 0)
    o.err.erase(0, notice.size());
  return o.err + o.report;
}

void check(const Case *begin, const Case *end) {
  for (const Case *c = begin; c != end; c++)
    EXPECT_EQ(words_for(c->args, c->spec), c->words)
        << testing::PrintToString(c->args) << " " << c->spec;
}

// Later switches override earlier ones. After -O2 -O0 only O0 is live for %{O2:...}, and a -fno-
// form after its positive form kills the positive switch while staying live itself. %{O*} with no
// body passes every live match in command-line order.
TEST(Braces, SwitchMatchingAndLiveness) {
  // Matching is exact unless the name ends in '*', so DFO misses -DFOO while DFO* hits it. A
  // switch given as "-D" "FOO=1" is matched on the joined text: DFOO* and DFOO=1 hit, DFOO does
  // not.
  static const Case cases[] = {
      // clang-format off
      {{"-O2", "-O0"}, "%{O*}", "[-O2][-O0]"},
      {{"-O2", "-O0"}, "%{O2:two} %{O0:zero}", "[zero]"},
      {{"-O2", "-O0"}, "%{O2*:two}", ""},
      {{"-fexceptions", "-fno-exceptions"}, "%{fexceptions:X}", ""},
      {{"-fno-exceptions", "-fexceptions"}, "%{fexceptions:X}", "[X]"},
      {{"-fexceptions", "-fno-exceptions"}, "%{fno-exceptions:X}", "[X]"},
      {{"-fno-exceptions", "-fexceptions"}, "%{fno-exceptions:X}", ""},
      {{"-Wall", "-Wno-all"}, "%{Wall:X}%{W*:Y}", "[Y]"},
      {{"-mfoo", "-mno-foo", "-Wbar"}, "%{mfoo|Wbar:X}", "[X]"},
      {{}, "%{!S:X}", "[X]"},
      {{"-S"}, "%{!S:X}", ""},
      {{"-v"}, "%{v|S:X} %{S|v:Y}", "[X][Y]"},
      {{"-DFOO"}, "%{DFOO:a} %{DFO:b} %{DFO*:c}", "[a][c]"},
      {{"-D", "FOO=1"}, "%{DFOO:a} %{DFOO*:b} %{DFOO=1:c}", "[b][c]"},
      {{"-UBAR"}, "%{UBAR:a} %{DBAR:b}", "[a]"},
      {{"-Dx"}, "%{D:a}%{D*:b}%{Dx:c}", "[abc]"},
      {{"-a", "-ab"}, "%{a:1}%{a*:2}%{ab:3}%{b:4}", "[123]"},
      {{"-std=c99"}, "%{std=c99:A}%{std=*:B}", "[AB]"},
      // clang-format on
  };
  check(std::begin(cases), std::end(cases));
}

// The first alternative whose condition holds wins, in spec order rather than command-line order.
// An empty condition after the last ';' is the fallback. Spaces around alternatives are skipped,
// as the last row shows.
TEST(Braces, NWayChoices) {
  static const Case cases[] = {
      // clang-format off
      {{"-a"}, "%{a:X;b:Y;:Z}", "[X]"},
      {{"-b"}, "%{a:X;b:Y;:Z}", "[Y]"},
      {{}, "%{a:X;b:Y;:Z}", "[Z]"},
      {{"-a", "-b"}, "%{a:X;b:Y;:Z}", "[X]"},
      {{"-b", "-a"}, "%{b:X;a:Y;:Z}", "[X]"},
      {{"-b"}, "%{a:X;!b:Y;b:W}", "[W]"},
      {{}, "%{a:X;!b:Y;b:W}", "[Y]"},
      {{"-c"}, "%{a|b:X;c|d:Y}", "[Y]"},
      {{}, "%{a:X; b:Y; :Z  }", "[Z]"},
      // clang-format on
  };
  check(std::begin(cases), std::end(cases));
}

// %{a&b} passes the switches matching any member, in command-line order, and skips the rest, such
// as -c. Joined -I and -D arguments come out as two words. %* stands for the text after the
// matched prefix. %.ddi replaces only the final suffix, so dir.d/out gains .ddi. -Wl, and -Wp, are
// not matched by W*.
TEST(Braces, OrderedSetsAndSubstitution) {
  static const Case cases[] = {
      // clang-format off
      {{"-b", "-a"}, "%{a&b}", "[-b][-a]"},
      {{"-b", "-c", "-a"}, "%{a&b}", "[-b][-a]"},
      {{"-Ix", "-Dy", "-Iz"}, "%{I*&D*}", "[-I][x][-D][y][-I][z]"},
      {{"-o", "out.o"}, "%{o*:%.ddi%*}", "[out.ddi]"},
      {{"-o", "dir.d/out"}, "%{o*:%.ddi%*}", "[dir.d/out.ddi]"},
      {{"-Wl,-x", "-Wp,-y"}, "%{W*:<%*>}", ""},
      {{"-Wfoo", "-Wbar"}, "%{W*:<%*>}", "[<foo>][<bar>]"},
      {{"-fa=1", "-fb"}, "%{f*:-F%*}", "[-Fa=1][-Fb]"},
      {{"-Ix", "-Iz"}, "%{I*:-J%*}", "[-J][x][-J][z]"},
      {{"-O2", "-O3"}, "%{O*:-X%*}", "[-X2][-X3]"},
      // clang-format on
  };
  check(std::begin(cases), std::end(cases));
}

// %{.c:...} compares the whole suffix of the current input, so a.cc fails .c. %{,lang:...} tests
// the language of the selected compiler row, so with no LANGUAGE neither ,c-header nor ,c holds
// and !,c does.
TEST(Braces, SuffixAndLanguageTests) {
  EXPECT_EQ(words_for({}, "%{.c:X}%{.cc:Y}%{!.c:Z}", "a.c"), "[X]");
  EXPECT_EQ(words_for({}, "%{.c:X}%{.cc:Y}%{!.c:Z}", "a.cc"), "[YZ]");
  EXPECT_EQ(words_for({}, "%{,c-header:X}%{,c:Y}", "a.h", "c-header"), "[X]");
  EXPECT_EQ(words_for({}, "%{,c-header:X}%{!,c:Y}", "a.h", nullptr), "[Y]");
}

// A body may hold a full conditional, n-way ones included. Braces in a body that are not preceded
// by '%' are kept as text, along with any ';' inside them, as p{q;r}s shows.
TEST(Braces, NestedBodiesAndFunctionAtoms) {
  EXPECT_EQ(words_for({"-a", "-b"}, "%{a:%{b:AB;:A};:N}"), "[AB]");
  EXPECT_EQ(words_for({"-a"}, "%{a:%{b:AB;:A};:N}"), "[A]");
  EXPECT_EQ(words_for({}, "%{a:x{y}z}%{!a:p{q;r}s}"), "[p{q;r}s]");
}

// A body is expanded from a copy that ends where the body ends: copies
// short and long, plain, substituted and nested.
TEST(Braces, BodiesOfEveryLength) {
  // Lengths run from one character to a thousand, with four adjacent values in between. Each body
  // must come back whole, with the %* substitution and the nested body's text appended in place.
  for (size_t n : {1, 254, 255, 256, 257, 1000}) {
    SCOPED_TRACE(n);
    const std::string x(n, 'x');
    EXPECT_EQ(words_for({"-a"}, ("%{a:" + x + "}").c_str()), "[" + x + "]");
    EXPECT_EQ(words_for({"-Wfoo", "-Wbar"}, ("%{W*:<" + x + "%*>}").c_str()),
              "[<" + x + "foo>][<" + x + "bar>]");
    EXPECT_EQ(words_for({"-a", "-b"}, ("%{a:" + x + "%{b:" + x + "y}}").c_str()),
              "[" + x + x + "y]");
  }
}

// The messages are regexes for EXPECT_EXIT, which is why '*', '|', '{' and '\\' are escaped. Most
// quote the spec from after "%{" and name the first character that cannot start or follow there.
// The last group rejects bodies: unterminated, with a stray '{', or using %* under a condition
// other than one starred switch.
TEST(Braces, FatalMessages) {
  struct Fatal {
    const char *spec;
    const char *message;
  } cases[] = {
      // clang-format off
      {"%{a\\", "braced spec 'a\\\\' ends in escape"},
      {"%{a&b:X}", "braced spec 'a&b:X}' is invalid at ':'"},
      {"%{a|b&c}", "braced spec 'a\\|b&c}' is invalid at '&'"},
      {"%{a:X;b}", "braced spec 'a:X;b}' is invalid at '}'"},
      {"%{!a}", "braced spec '!a}' is invalid at '}'"},
      {"%{.c}", "braced spec '.c}' is invalid at '}'"},
      {"%{}", "braced spec '}' is invalid at '}'"},
      {"%{a&}", "braced spec 'a&}' is invalid at '}'"},
      {"%{a#:X}", "braced spec 'a#:X}' is invalid at '#'"},
      {"%{.c*:X}", "braced spec '.c\\*:X}' is invalid at '\\*'"},
      {"%{:X}", "braced spec ':X}' is invalid at ':'"},
      {"%{a:X;|b:Y}", "braced spec 'a:X;\\|b:Y}' is invalid at '\\|'"},
      {"%{a:X;:Z;b:Y}", "braced spec 'a:X;:Z;b:Y}' is invalid at 'b'"},
      {"%{a:X;!:Z}", "braced spec 'a:X;!:Z}' is invalid at ':'"},
      {"%{a:X;*:Z}", "braced spec 'a:X;\\*:Z}' is invalid at ':'"},
      {"%{*}", "braced spec '\\*}' is invalid at '}'"},
      {"%{a:X", "braced spec body 'X' is invalid"},
      {"%{a:{X}", "braced spec body '\\{X\\}' is invalid"},
      {"%{foo:%*}", "braced spec body '%\\*}' is invalid"},
      {"%{a*|b:%*}", "braced spec body '%\\*}' is invalid"},
      {"%{a:X;:%*}", "braced spec body '%\\*}' is invalid"},
      // clang-format on
  };
  for (const Fatal &c : cases)
    EXPECT_EXIT(
        {
          start_up({"-a", "a.c"}, {});
          set_input("a.c");
          do_spec_2(c.spec, nullptr);
        },
        testing::ExitedWithCode(1), std::string("tolvar: fatal error: ") + c.message)
        << c.spec;
}

TEST(Braces, FailingBodyFailsTheSpec) {
  // The words made before the failing body stay, the text after it is not expanded, and -1 is
  // reported beside the error that %e printed.
  EXPECT_EQ(words_for({"-a"}, "x %{a:%eno} y"), "[x]=-1|tolvar: error: no\n");
}

// The validated list is built by walking the switches, so it is in command-line order ("O0 ggg"),
// not spec order. With user false, a starred name never marks the unknown fqq2; with user true it
// does. Scanning a braced spec stops at its closing brace, so the later %{fqq} marks nothing.
// Bodies are searched for %{, %<, %W{ and %@{.
TEST(ValidateSwitches, MarksWhatSpecsMention) {
  struct V {
    const char *spec;
    bool user;
    bool braced;
    const char *validated;
  } cases[] = {
      // clang-format off
      {"O2:x}", false, true, "O2"},
      {"O*:x}", false, true, "O2 O0"},
      {"!fzz|mxx*:%{ggg:y}%<fqq;.c:z}", false, true, "fzz mxx1 ggg fqq"},
      {"!fzz|mxx*:%{ggg:y}%<fqq*;.c:z}", true, true, "fzz mxx1 ggg fqq fqq2"},
      {"a&b} %{fqq}", false, true, "a b"},
      {"fqq* rest", false, false, "fqq"},
      {"fqq* rest", true, false, "fqq fqq2"},
      {".c:%W{ggg} %@{O0}}", false, true, "O0 ggg"},
      // clang-format on
  };
  for (const V &c : cases) {
    Outcome o = process(
        {"-O2", "-O0", "-fzz", "-mxx1", "-ggg", "-fqq", "-fqq2", "-a", "-b", "a.c"}, [&] {
          // Flags are cleared first, so only marks made by this one call show in the report.
          for (int i = 0; i < cmdline.n_switches; i++)
            cmdline.switches[i].validated = false;
          // Only fqq2 is unknown to the option table.
          for (int i = 0; i < cmdline.n_switches; i++)
            cmdline.switches[i].known =
                std::string(cmdline.switches[i].switch_name) != "fqq2";
          validate_switches(c.spec, c.user, c.braced);
          std::string text;
          for (int i = 0; i < cmdline.n_switches; i++)
            if (cmdline.switches[i].validated)
              text +=
                  std::string(text.empty() ? "" : " ") + cmdline.switches[i].switch_name;
          return text;
        });
    EXPECT_EQ(o.report, c.validated) << c.spec;
  }
}

// The words of the self spec are appended as new switches after those start-up made. %<O2 leaves
// -O2 in the list but dead, so %{O*} and %{a&O2} pass nothing. The array must keep its null
// terminator after growing.
TEST(SelfSpecs, ProducedWordsBecomeSwitches) {
  Outcome o = process({"-O2", "-v", "a.c"}, [] {
    do_self_spec("%<O2 -DFROM_SPEC %{!fstack:-fstack} -o out");
    std::string after = expand_words("%{O*} %{v} %{a&O2}");
    bool terminated = cmdline.switches[cmdline.n_switches].switch_name == nullptr;
    return switches_text() + " " + after + (terminated ? " ended" : "");
  });
  EXPECT_EQ(o.report, "O2;v;" + platform_switches + self_spec_switches +
                          "D FROM_SPEC;fstack?;o out; [-v] ended");
}

// %<Ox sets both ignore bits on the first switch, so neither a set nor a plain conditional sees
// -Ox afterwards.
TEST(SelfSpecs, RemovedSwitchesStayRemoved) {
  Outcome o = process({"-Ox", "-Wy", "a.c"}, [] {
    do_self_spec("%<Ox");
    return expand_words("%{Ox&Wy} %{Ox:no}") +
           std::to_string(cmdline.switches[0].live_state);
  });
  EXPECT_EQ(o.report,
            "[-Wy]" + std::to_string(SWITCH_IGNORE | SWITCH_IGNORE_PERMANENTLY));
}

// Every word a self spec produces must start with '-' and be longer than "-".
TEST(SelfSpecs, WordsMustBeSwitches) {
  EXPECT_EXIT(
      {
        start_up({"a.c"}, {});
        do_self_spec("-v foo");
      },
      testing::ExitedWithCode(1),
      "tolvar: fatal error: switch 'foo' does not start with '-'");
  EXPECT_EXIT(
      {
        start_up({"a.c"}, {});
        do_self_spec("-");
      },
      testing::ExitedWithCode(1),
      "tolvar: fatal error: spec-generated switch is just '-'");
}

// The arch spec runs once and the cpu spec twice. The switch list must still equal the one
// start-up left, so none of these calls adds a switch.
TEST(SelfSpecs, ConfiguredCpuDefault) {
  Outcome o = process({"a.c"}, [] {
    do_option_spec("arch", "-march=%(VALUE)");
    do_option_spec("cpu", "%{!mcpu=*:-mcpu=%(VALUE)}");
    do_option_spec("cpu", "%{!mcpu=*:-mcpu=%(VALUE)}");
    return switches_text();
  });
  // Set-up has applied the default already; it is not applied twice.
  EXPECT_EQ(o.report, platform_switches + self_spec_switches);
}

} // namespace

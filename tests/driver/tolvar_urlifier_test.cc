// Documentation links for quoted option names and pragmas.
#include "driver/tolvar_urlifier.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "tests/support/capture_output.h"

namespace {

// Every expected URL is this root followed by a path inside the manuals, so the tables below store
// only that suffix.
const std::string ROOT = TOLVAR_DOCUMENTATION_ROOT_URL;

// The URL for the first LEN bytes of TEXT ("" for none).
std::string url_for(unsigned lang_mask, const char *text, size_t len) {
  // Each lookup builds its own urlifier, owned by the unique_ptr, so no case can depend on state
  // left over from an earlier one.
  std::unique_ptr<urlifier> u(make_tolvar_urlifier(lang_mask));
  // The result is released with free, and a null result means no link; the empty string stands for
  // that in every comparison.
  char *url = u->get_url_for_quoted_text(text, len);
  std::string result = url ? url : "";
  free(url);
  return result;
}

std::string url_for(unsigned lang_mask, const char *text) {
  // Uses the whole NUL-terminated text as the quoted span.
  return url_for(lang_mask, text, strlen(text));
}

TEST(TolvarUrlifier, OptionNames) {
  struct url_case {
    unsigned lang_mask;
    const char *quoted;
    const char *suffix; // "" for no link
  };
  // The same spelling can get different results under different masks: "-ff2c" has no link under 0
  // but one under 0x40, and "-fopenmp" links to a different page under each.
  const url_case cases[] = {
      // A negative spelling links to the page of the option it negates.
      {0, "-Wno-unused-variable",
       "tolvar/Warning-Options.html#index-Wno-unused-variable"},
      {0, "-Wunused-variable", "tolvar/Warning-Options.html#index-Wno-unused-variable"},
      {0, "-Wno-unknown-pragmas",
       "tolvar/Warning-Options.html#index-Wno-unknown-pragmas"},
      {0, "--warn-unknown-pragmas",
       "tolvar/Warning-Options.html#index-Wno-unknown-pragmas"},
      {0, "-fno-elide-constructors",
       "tolvar/C_002b_002b-Dialect-Options.html#index-felide-constructors"},
      // Joined arguments find their joined row.
      {0, "-Walloca-larger-than=4096",
       "tolvar/Warning-Options.html#index-Walloca-larger-than_003d"},
      {0, "-Werror=unused", "tolvar/Warning-Options.html#index-Werror"},
      {0, "-###", "tolvar/Overall-Options.html#index-_0023_0023_0023"},
      // The language mask picks the manual.
      {0x20, "-Wall", "wendric/Warnings.html#index-Wall"},
      {0x20, "-Wno-unknown-pragmas", "wendric/Warnings.html#index-Wno-unknown-pragmas"},
      {0, "-ff2c", ""},
      {0x40, "-ff2c", "ostrel/Code-Gen-Options.html#index-ff2c"},
      {0x40, "-fopenmp", "ostrel/Fortran-Dialect-Options.html#index-fopenmp"},
      {0, "-fopenmp", "tolvar/C-Dialect-Options.html#index-fopenmp"},
      // Options the table does not know, or without a page.
      {0, "-Wno-such-warning-anywhere", ""},
      {0, "-", ""},
      {0, "-Wno-", ""},
      {0, "-fsyntax-only", ""},
      {0, "", ""},
  };
  for (const url_case &c : cases) {
    // An empty suffix expects "" rather than the bare root; for example "-ff2c" under mask 0 must
    // produce no link at all.
    std::string expected = *c.suffix ? ROOT + c.suffix : "";
    EXPECT_EQ(url_for(c.lang_mask, c.quoted), expected)
        << c.quoted << " under " << c.lang_mask;
  }
}

TEST(TolvarUrlifier, FortranOnlyWarningsFallBack) {
  // Under mask 0 this warning still links into the ostrel manual, and its negative spelling points
  // at the positive index entry.
  EXPECT_EQ(url_for(0, "-Wno-line-truncation"),
            ROOT + "ostrel/Error-and-Warning-Options.html#index-Wline-truncation");
}

TEST(TolvarUrlifier, Pragmas) {
  const std::pair<const char *, const char *> cases[] = {
      {"#pragma pack", "tolvar/Structure-Layout-Pragmas.html"},
      {"#pragma pac", ""},
      {"#pragma packed", ""},
      {"#pragma", ""},
      {"#pragma TOLVAR diagnostic", "tolvar/Diagnostic-Pragmas.html"},
      {"#pragma TOLVAR diagnostic ignored_attributes", "tolvar/Diagnostic-Pragmas.html"},
      {"#pragma TOLVAR diagnostic ignored", ""},
      {"#pragma TOLVAR visibility", "tolvar/Visibility-Pragmas.html"},
      {"#pragma TOLVAR visibility pop", "tolvar/Visibility-Pragmas.html"},
      {"#pragma TOLVAR reset_options",
       "tolvar/"
       "Function-Specific-Option-Pragmas.html#index-pragma-TOLVAR-reset_005foptions"},
      {"#pragma TOLVAR unroll",
       "tolvar/Loop-Specific-Pragmas.html#index-pragma-TOLVAR-unroll-n"},
      {"#pragma weak", "tolvar/Weak-Pragmas.html"},
      {"#pragma zzz", ""},
      {"#pragma PACK", ""},
  };
  for (const auto &c : cases) {
    std::string expected = *c.second ? ROOT + c.second : "";
    EXPECT_EQ(url_for(0, c.first), expected) << c.first;
  }
  // Every row is reachable by the search.
  for (const char *text :
       {"#pragma TOLVAR ivdep", "#pragma TOLVAR novector", "#pragma TOLVAR optimize",
        "#pragma TOLVAR pop_options", "#pragma TOLVAR push_options",
        "#pragma TOLVAR target", "#pragma message", "#pragma redefine_extname",
        "#pragma scalar_storage_order"})
    EXPECT_NE(url_for(0, text), "") << text;
}

// The quoted span is not terminated: only its length counts.
TEST(TolvarUrlifier, SpanWithinLongerText) {
  const char text[] = "#pragma pack(1) and -Wno-unused-variable here";
  EXPECT_EQ(url_for(0, text, 12), ROOT + "tolvar/Structure-Layout-Pragmas.html");
  EXPECT_EQ(url_for(0, text, 11), "");
  EXPECT_EQ(url_for(0, text + 20, 20),
            ROOT + "tolvar/Warning-Options.html#index-Wno-unused-variable");
  // A zero-length span yields no link, even though the bytes after it would match.
  EXPECT_EQ(url_for(0, text + 20, 0), "");
}

// The links as they reach standard error through the printer.
TEST(TolvarUrlifier, QuotedOptionBecomesHyperlink) {
  // These steps set up the global diagnostic context before capturing. With the BEL format, each
  // link is written as ESC ]8;; URL BEL, then the text, then ESC ]8;; BEL.
  progname = "tolvar";
  global_dc->initialize(0);
  global_dc->set_urlifier(make_tolvar_urlifier(0));
  global_dc->printer->url_format = URL_FORMAT_BEL;
  // Capture begins before error() so that everything the printer writes to standard error is
  // collected.
  capture_stderr();
  error("%<-Wno-unused-variable%> and %<#pragma pac%> and %qs", "#pragma pack");
  std::string printed = captured_stderr();
  // The context is finished only after the captured text has been read.
  global_dc->finish();
  const std::string link =
      "\33]8;;" + ROOT + "tolvar/Warning-Options.html#index-Wno-unused-variable\a";
  EXPECT_NE(printed.find(link + "-Wno-unused-variable\33]8;;\a"), std::string::npos)
      << printed;
  // A text without a link is printed with ordinary quotes and no escape sequence.
  EXPECT_NE(printed.find("'#pragma pac'"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\33]8;;" + ROOT +
                         "tolvar/Structure-Layout-Pragmas.html\a"
                         "#pragma pack\33]8;;\a"),
            std::string::npos)
      << printed;
}

} // namespace

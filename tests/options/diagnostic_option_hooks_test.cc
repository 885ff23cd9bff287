// The diagnostic context's option hooks: documentation URLs and the option
// named in a diagnostic's tag.
#include "options/diagnostic_option_hooks.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic_core.h"
#include "options/option_table.h"

namespace {

// Maps a null result to "(none)" so absence compares as text. It frees the allocated string, so no
// case keeps ownership.
std::string take(char *text) {
  std::string result = text ? text : "(none)";
  free(text);
  return result;
}

TEST(OptionUrl, FullAddresses) {
  const std::string root = documentation_root_url;
  // The suffixes are appended directly to the root, so it must be non-empty and end in '/'.
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.back(), '/');
  struct url_case {
    size_t option;
    unsigned lang_mask;
    const char *suffix; // null: no URL
  };
  // The same row can differ by mask: OPT_ff2c has no URL under mask 0 but has one under 0x40.
  const url_case cases[] = {
      // "-###" has a page, but index 0 means no option here.
      {OPT_hashhashhash, 0, nullptr},
      {OPT_D, 0, "tolvar/Preprocessor-Options.html#index-D-1"},
      {OPT_I, 0x20, "wendric/Directory-Options.html#index-I"},
      {OPT_ff2c, 0, nullptr},
      {OPT_ff2c, 0x40, "ostrel/Code-Gen-Options.html#index-ff2c"},
      // A Fortran-only warning without a row gets the Fortran warning page
      // under every mask.
      {OPT_Wline_truncation, 0,
       "ostrel/Error-and-Warning-Options.html#index-Wline-truncation"},
      {OPT_Wline_truncation, 0x20,
       "ostrel/Error-and-Warning-Options.html#index-Wline-truncation"},
      {OPT_fsyntax_only, 0, nullptr},
  };
  for (const url_case &c : cases) {
    // The expected value is the full address (root plus suffix), or "(none)" when no URL is
    // expected.
    std::string expected = c.suffix ? root + c.suffix : "(none)";
    EXPECT_EQ(take(get_option_url(global_dc, static_cast<int>(c.option), c.lang_mask)),
              expected)
        << cl_options[c.option].option_text << " under " << c.lang_mask;
  }
}

TEST(OptionName, TagOfADiagnostic) {
  // A value-initialised context, so werror_requested is the only setting that varies between
  // cases.
  diagnostic_context context = diagnostic_context();
  struct name_case {
    size_t option;
    diagnostic_t reported;
    diagnostic_t classified;
    bool werror;
    const char *name;
  };
  // A warning or pedwarn classified as an error names "-Werror=" plus the option. One that stays a
  // warning, or that was reported as an error or permerror, names the plain option.
  const name_case cases[] = {
      {OPT_Wunused, DIAG_WARNING, DIAG_ERROR, false, "-Werror=unused"},
      {OPT_Wunused, DIAG_PEDWARN, DIAG_ERROR, false, "-Werror=unused"},
      {OPT_Wunused, DIAG_WARNING, DIAG_WARNING, true, "-Wunused"},
      {OPT_Wunused, DIAG_ERROR, DIAG_ERROR, false, "-Wunused"},
      {OPT_Wunused, DIAG_PERMERROR, DIAG_ERROR, false, "-Wunused"},
      {OPT_fpermissive, DIAG_PEDWARN, DIAG_ERROR, false, "-Werror=permissive"},
      // Without an option, only -Werror can have made it an error.
      {0, DIAG_WARNING, DIAG_ERROR, true, "-Werror"},
      {0, DIAG_PEDWARN, DIAG_PEDWARN, true, "-Werror"},
      {0, DIAG_ERROR, DIAG_WARNING, true, "-Werror"},
      {0, DIAG_WARNING, DIAG_ERROR, false, nullptr},
      {0, DIAG_ERROR, DIAG_ERROR, true, nullptr},
  };
  for (const name_case &c : cases) {
    // Set on every case, because one context is reused for the whole loop.
    context.werror_requested = c.werror;
    EXPECT_EQ(
        take(option_name(&context, static_cast<int>(c.option), c.reported, c.classified)),
        c.name ? c.name : "(none)")
        << c.option << " " << c.reported << " " << c.classified;
  }
}

} // namespace

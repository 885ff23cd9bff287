// Documentation URL suffixes of options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "options/option_table.h"
#include "options/option_urls.h"

namespace {

// These values are passed as the language mask of the URL lookups. Under D and FORTRAN some rows
// give suffixes of their own, and the fallback test expects the same answer under each of these
// masks and under 0.
constexpr unsigned D = 0x20, FORTRAN = 0x40, C = 0x8;

// Linear search of cl_options by exact option text, so "-Werror" and "-Werror=" are different
// rows. An unknown text records a non-fatal failure and returns row 0, so the test goes on and its
// later checks fail against that row.
size_t row(const char *text) {
  for (size_t i = 0; i < cl_options_count; i++)
    if (strcmp(cl_options[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return 0;
}

// Each case gives the expected suffix under mask 0, under D and under FORTRAN, with nullptr for no
// suffix. A language may add a suffix the default lacks (-Wall, -ff2c) or replace it (-I,
// -fopenmp), and -c has none at all.
TEST(OptionUrls, TableSuffixesByLanguage) {
  struct Case {
    const char *option;
    const char *main, *d, *fortran;
  } cases[] = {
      {"-###", "tolvar/Overall-Options.html#index-_0023_0023_0023",
       "tolvar/Overall-Options.html#index-_0023_0023_0023",
       "tolvar/Overall-Options.html#index-_0023_0023_0023"},
      {"-I", "tolvar/Directory-Options.html#index-I",
       "wendric/Directory-Options.html#index-I", "tolvar/Directory-Options.html#index-I"},
      {"-Wall", nullptr, "wendric/Warnings.html#index-Wall", nullptr},
      {"-Werror=", "tolvar/Warning-Options.html#index-Werror",
       "wendric/Warnings.html#index-Werror", "tolvar/Warning-Options.html#index-Werror"},
      {"-fopenmp", "tolvar/C-Dialect-Options.html#index-fopenmp",
       "tolvar/C-Dialect-Options.html#index-fopenmp",
       "ostrel/Fortran-Dialect-Options.html#index-fopenmp"},
      {"-ff2c", nullptr, nullptr, "ostrel/Code-Gen-Options.html#index-ff2c"},
      {"-D", "tolvar/Preprocessor-Options.html#index-D-1",
       "tolvar/Preprocessor-Options.html#index-D-1",
       "tolvar/Preprocessor-Options.html#index-D-1"},
      {"-Walloca-larger-than=",
       "tolvar/Warning-Options.html#index-Walloca-larger-than_003d",
       "wendric/Warnings.html#index-Walloca-larger-than",
       "tolvar/Warning-Options.html#index-Walloca-larger-than_003d"},
      {"-Werror", "tolvar/Warning-Options.html#index-Werror",
       "wendric/Warnings.html#index-Werror", "tolvar/Warning-Options.html#index-Werror"},
      {"-Wunknown-pragmas", "tolvar/Warning-Options.html#index-Wno-unknown-pragmas",
       "wendric/Warnings.html#index-Wno-unknown-pragmas",
       "tolvar/Warning-Options.html#index-Wno-unknown-pragmas"},
      {"-felide-constructors",
       "tolvar/C_002b_002b-Dialect-Options.html#index-felide-constructors",
       "tolvar/C_002b_002b-Dialect-Options.html#index-felide-constructors",
       "tolvar/C_002b_002b-Dialect-Options.html#index-felide-constructors"},
      {"-c", nullptr, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    size_t i = row(c.option);
    EXPECT_STREQ(get_opt_url_suffix(i, 0), c.main) << c.option;
    EXPECT_STREQ(get_opt_url_suffix(i, D), c.d) << c.option;
    EXPECT_STREQ(get_opt_url_suffix(i, FORTRAN), c.fortran) << c.option;
  }
}

// get_option_url_suffix reports through owned whether the caller must free the result. The built
// fallback is owned and freed here; a table suffix is not owned.
TEST(OptionUrls, FortranOnlyOptionsFallBackToTheWarningPage) {
  for (unsigned mask : {0u, C, FORTRAN, D}) {
    bool owned = false;
    const char *url = get_option_url_suffix(row("-Wline-truncation"), mask, &owned);
    ASSERT_NE(url, nullptr);
    EXPECT_TRUE(owned);
    EXPECT_STREQ(url, "ostrel/Error-and-Warning-Options.html#index-Wline-truncation");
    free(const_cast<char *>(url));
  }
  // owned starts true so that the check below shows the call cleared it rather than leaving it as
  // it was.
  bool owned = true;
  EXPECT_STREQ(get_option_url_suffix(row("-I"), 0, &owned),
               "tolvar/Directory-Options.html#index-I");
  EXPECT_FALSE(owned);
  // A row of no language gets no fallback.
  EXPECT_EQ(get_option_url_suffix(row("-c"), FORTRAN, &owned), nullptr);
  EXPECT_FALSE(owned);
}

} // namespace

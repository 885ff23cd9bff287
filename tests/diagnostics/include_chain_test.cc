// The "In file included from" chain of text output.
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "diagnostics/pretty_print.h"
#include "diagnostics/source_location.h"
#include "preprocessor/locations/line_map_build.h"
#include "tests/diagnostics/diagnostic_test_fixture.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

class IncludeChainTest : public DiagnosticTest {};

// main.c line 3 includes b.h, whose line 5 includes a.h.
TEST_F(IncludeChainTest, NestedHeadersAreDescribedOncePerSite) {
  owned_line_table table(0);
  line_maps *set = &table.set;
  line_table = set;
  linemap_add(set, LC_ENTER, 0, "main.c", 1);
  linemap_line_start(set, 3, 80);
  linemap_position_for_column(set, 1);
  linemap_add(set, LC_ENTER, 0, "b.h", 1);
  linemap_line_start(set, 5, 80);
  linemap_position_for_column(set, 1);
  linemap_add(set, LC_ENTER, 0, "a.h", 1);
  linemap_line_start(set, 2, 80);
  location_t in_a = linemap_position_for_column(set, 4);

  pretty_printer *pp = global_dc->printer;
  pp_clear_output_area(pp);
  global_dc->report_current_module(in_a);
  EXPECT_STREQ(pp_formatted_text(pp), "In file included from b.h:5,\n"
                                      "                 from main.c:3:\n");
  // The same map again, and then the same include sites: nothing more.
  pp_clear_output_area(pp);
  global_dc->report_current_module(in_a);
  global_dc->last_include_map = nullptr;
  global_dc->report_current_module(in_a);
  EXPECT_STREQ(pp_formatted_text(pp), "");
  pp_clear_output_area(pp);
  line_table = nullptr;
}

} // namespace

// Location queries without a line table: only the reserved locations exist.
#include "preprocessor/locations/line_map.h"

#include <csignal>
#include <gtest/gtest.h>

// Both reserved locations are run through every query with a null line table, and each query must
// answer without one.
TEST(ReservedLocations, QueriesAnswerWithoutATable) {
  for (location_t loc : {NO_LOCATION, PREDEFINED_LOCATION}) {
    SCOPED_TRACE(loc);
    EXPECT_EQ(linemap_lookup(nullptr, loc), nullptr);

    // The map pointer starts out non-null, so the check below proves that resolving writes null
    // into it rather than leaving it as it was.
    const line_map_ordinary *map = reinterpret_cast<const line_map_ordinary *>(&loc);
    EXPECT_EQ(linemap_resolve_location(nullptr, loc, RESOLVE_TO_SPELLING, &map), loc);
    EXPECT_EQ(map, nullptr);

    expanded_location xloc = linemap_expand_location(nullptr, nullptr, loc);
    EXPECT_EQ(xloc.file, nullptr);
    EXPECT_EQ(xloc.line, 0);
    EXPECT_EQ(xloc.column, 0);
    EXPECT_FALSE(xloc.sysp);

    source_range range = get_range_from_loc(nullptr, loc);
    EXPECT_EQ(range.start, loc);
    EXPECT_EQ(range.finish, loc);
    EXPECT_EQ(get_pure_location(nullptr, loc), loc);
    EXPECT_TRUE(pure_location_p(nullptr, loc));
    EXPECT_EQ(linemap_location_in_system_header_p(nullptr, loc), 0);
    EXPECT_FALSE(linemap_location_from_macro_expansion_p(nullptr, loc));
    // An offset of 3 still gives the reserved location back unchanged.
    EXPECT_EQ(linemap_position_for_loc_and_offset(nullptr, loc, 3), loc);
  }
}

TEST(ReservedLocations, ComparisonIsTheDifference) {
  // The result is the second location minus the first: for (0, 1) that is 1 - 0 = 1, and for (1,
  // 0) it is -1.
  EXPECT_EQ(linemap_compare_locations(nullptr, 0, 0), 0);
  EXPECT_EQ(linemap_compare_locations(nullptr, 0, 1), 1);
  EXPECT_EQ(linemap_compare_locations(nullptr, 1, 0), -1);
}

TEST(ReservedLocationsDeathTest, AnOrdinaryLocationNeedsATable) {
  // Location 2 is past the reserved ones, so a lookup with no table aborts with an internal
  // compiler error.
  EXPECT_EXIT(linemap_lookup(nullptr, 2), testing::KilledBySignal(SIGABRT),
              "internal compiler error: in require_table_or_reserved");
}

TEST(ReservedLocationsDeathTest, AnUnknownResolutionKindIsAnInternalError) {
  // A resolution kind outside the handled ones aborts even at a reserved location with no table.
  EXPECT_EXIT(linemap_resolve_location(nullptr, 0, (location_resolution_kind)3, nullptr),
              testing::KilledBySignal(SIGABRT),
              "internal compiler error: in linemap_resolve");
}

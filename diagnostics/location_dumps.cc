// Dumps of the line table: its allocation statistics, and every location
// interval with the source lines and column digits of ordinary maps.
#include "diagnostics/location_dumps.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_text_format.h"
#include "diagnostics/file_cache.h"
#include "diagnostics/source_location.h"
#include "preprocessor/line_map_dump.h"
#include "support/fancy_abort.h"

// An amount scaled to stay short: bytes, then kibibytes, then mebibytes.
static void print_amount(const char *label, long long value) {
  unsigned long long amount = static_cast<unsigned long long>(value);
  char unit = ' ';
  // The thresholds keep at least two digits before a unit and truncate: 10 MiB and more prints in
  // mebibytes, 10 KiB and more in kibibytes, so 25,000 prints as 24k (25000 / 1024 = 24.4).
  if (amount >= 10 * 1024 * 1024) {
    amount /= 1024 * 1024;
    unit = 'M';
  } else if (amount >= 10 * 1024) {
    amount /= 1024;
    unit = 'k';
  }
  // The label is padded to 37 columns and the amount right-aligned in 5, so the rows form a table;
  // plain counts of maps are scaled the same way, so 20,480 maps print as 20k.
  fprintf(stderr, "%-37s%5llu%c\n", label, amount, unit);
}

void dump_line_table_statistics() {
  linemap_stats s;
  // Reads the figures from the global line_table.
  linemap_get_statistics(line_table, &s);
  fprintf(stderr, "Number of expanded macros:                     %5ld\n",
          static_cast<long>(s.num_expanded_macros));
  // Skipped when no macro was expanded, which also keeps the division off zero; the average is
  // truncated by integer division.
  if (s.num_expanded_macros != 0)
    fprintf(stderr, "Average number of tokens per macro expansion:  %5ld\n",
            static_cast<long>(s.num_macro_tokens / s.num_expanded_macros));
  fprintf(stderr, "\nLine Table allocations during the compilation process\n");
  // Macro map locations go into both totals, so the two totals differ only by unused ordinary and
  // macro map space.
  long long total_allocated = s.ordinary_maps_allocated_size +
                              s.macro_maps_allocated_size + s.macro_maps_locations_size;
  long long total_used =
      s.ordinary_maps_used_size + s.macro_maps_used_size + s.macro_maps_locations_size;
  print_amount("Number of ordinary maps used:", s.num_ordinary_maps_used);
  print_amount("Ordinary maps used size:", s.ordinary_maps_used_size);
  print_amount("Number of ordinary maps allocated:", s.num_ordinary_maps_allocated);
  print_amount("Ordinary maps allocated size:", s.ordinary_maps_allocated_size);
  print_amount("Number of macro maps used:", s.num_macro_maps_used);
  print_amount("Macro maps used size:", s.macro_maps_used_size);
  print_amount("Macro map locations size:", s.macro_maps_locations_size);
  // The used macro maps together with their token locations.
  print_amount("Macro maps size:", s.macro_maps_used_size + s.macro_maps_locations_size);
  print_amount("Duplicated locations size:", s.duplicated_macro_maps_locations_size);
  print_amount("Total allocated maps size:", total_allocated);
  print_amount("Total used maps size:", total_used);
  print_amount("Ad-hoc table size:", s.adhoc_table_size);
  print_amount("Ad-hoc table entries used:", s.adhoc_table_entries_used);
  print_amount("Optimized ranges:", line_table->num_optimized_ranges);
  print_amount("Unoptimized ranges:", line_table->num_unoptimized_ranges);
  fprintf(stderr, "\n");
}

static void dump_location_range(FILE *stream, location_t start, location_t end) {
  // The interval is half-open: END is the first location not covered.
  fprintf(stream, "  location_t interval: %u <= loc < %u\n", start, end);
}

static void dump_labelled_location_range(FILE *stream, const char *name, location_t start,
                                         location_t end) {
  fprintf(stream, "%s\n", name);
  dump_location_range(stream, start, end);
  fprintf(stream, "\n");
}

static const char *reason_name(unsigned reason) {
  static const char *const names[] = {"LC_ENTER", "LC_LEAVE", "LC_RENAME",
                                      "LC_RENAME_VERBATIM", "LC_RENAME_MACRO"};
  // Indexed by the map's reason value; any reason past the table prints as Unknown.
  return reason < sizeof names / sizeof names[0] ? names[reason] : "Unknown";
}

// One digit of each column's location under a dumped source line.
static void write_digit_row(FILE *stream, int indent, const line_map_ordinary *map,
                            location_t loc, int max_col, unsigned divisor) {
  fprintf(stream, "%*s|", indent, "");
  // Column 0 is left out: the row starts right after a '|' that stands under the '|' before the
  // source text, so column 1's digit falls under the text's first byte.
  for (int column = 1; column < max_col; ++column) {
    // Shifting the column past the range bits gives that column's location: with 5 range bits,
    // column 3 of a line at 4096 is 4096 + 96 = 4192.
    location_t column_loc = loc + (static_cast<location_t>(column) << map->m_range_bits);
    // Picks one decimal digit of the location: with divisor 100, 4192 / 100 = 41 and 41 % 10 gives
    // 1.
    fputc('0' + static_cast<int>(column_loc / divisor % 10), stream);
  }
  fputc('\n', stream);
}

static void dump_ordinary_map(FILE *stream, file_cache &fc, unsigned idx,
                              location_t end_location) {
  const line_maps *set = line_table;
  const line_map_ordinary *map = &set->info_ordinary.maps[idx];
  fprintf(stream, "ORDINARY MAP: %i\n", static_cast<int>(idx));
  dump_location_range(stream, map->start_location, end_location);
  fprintf(stream, "  file: %s\n", map->to_file);
  fprintf(stream, "  starting at line: %i\n", static_cast<int>(map->to_line));
  fprintf(stream, "  column and range bits: %i\n", map->m_column_and_range_bits);
  // The column bits are what is left of the column-and-range bits after the range bits.
  fprintf(stream, "  column bits: %i\n",
          map->m_column_and_range_bits - map->m_range_bits);
  fprintf(stream, "  range bits: %i\n", map->m_range_bits);
  fprintf(stream, "  reason: %d (%s)\n", map->reason, reason_name(map->reason));
  const line_map_ordinary *includer = linemap_included_from_linemap(set, map);
  fprintf(stream, "  included from location: %d", static_cast<int>(map->included_from));
  if (includer)
    fprintf(stream, " (in ordinary map %d)",
            static_cast<int>(includer - set->info_ordinary.maps));
  fprintf(stream, "\n");

  for (location_t loc = map->start_location; loc < end_location;
       loc += 1u << map->m_range_bits) {
    tolvar_assert(pure_location_p(set, loc));
    expanded_location exploc = linemap_expand_location(set, map, loc);
    // Only a location that expands to column 0, the line's own location, prints a line; the others
    // lie within a line already shown.
    if (exploc.column != 0)
      continue;
    char_span line = fc.get_source_line(exploc.file, exploc.line);
    // A line the cache cannot give ends this map's dump; no later line of the map is tried.
    if (!line.ptr)
      break;
    // The prefix is the file, ':', the line number at least 3 wide, '|loc:', the location at least
    // 5 wide and '|', which the indent of the digit rows adds up to.
    fprintf(stream, "%s:%3i|loc:%5i|%.*s\n", exploc.file, exploc.line,
            static_cast<int>(loc), static_cast<int>(line.len), line.ptr);
    // The digit rows line up under the source text.
    int indent = static_cast<int>(strlen(exploc.file)) + 1 +
                 std::max(num_digits(exploc.line), 3) + 5 +
                 std::max(num_digits(static_cast<int>(loc)), 5);
    // The row stops at the map's last encodable column or just past the line's end, whichever is
    // smaller: 12 bits allow 4095, but a 40-byte line gives 41, so columns 1 to 40 get digits.
    long max_col = (1L << map->m_column_and_range_bits) - 1;
    if (max_col > static_cast<long>(line.len))
      max_col = static_cast<long>(line.len) + 1;
    // Higher digit rows appear only when the map's locations reach that many digits: an end of 250
    // gives rows for hundreds, tens and units.
    if (end_location >= 1000) {
      write_digit_row(stream, indent, map, loc, static_cast<int>(max_col), 1000);
      write_digit_row(stream, indent, map, loc, static_cast<int>(max_col), 100);
    } else if (end_location >= 100) {
      write_digit_row(stream, indent, map, loc, static_cast<int>(max_col), 100);
    }
    write_digit_row(stream, indent, map, loc, static_cast<int>(max_col), 10);
    write_digit_row(stream, indent, map, loc, static_cast<int>(max_col), 1);
  }
  fprintf(stream, "\n");
}

static void dump_macro_map(FILE *stream, unsigned idx) {
  const line_map_macro *map = &line_table->info_macro.maps[idx];
  location_t start = map->start_location;
  fprintf(stream, "MACRO %i: %s (%u tokens)\n", static_cast<int>(idx),
          linemap_map_get_macro_name(map), map->n_tokens);
  dump_location_range(stream, start, start + map->n_tokens);
  // inform goes through the diagnostic machinery, not STREAM, so the expansion point is quoted
  // wherever diagnostics are printed.
  inform(map->expansion, "expansion point is location %i",
         static_cast<int>(map->expansion));
  fprintf(stream, "  map->start_location: %u\n", start);
  fprintf(stream, "  macro_locations:\n");
  for (unsigned i = 0; i < map->n_tokens; ++i) {
    // Each token has a spelling location x and a definition location y.
    location_t x = macro_map_spelling(map, i);
    location_t y = macro_map_definition(map, i);
    fprintf(stream, "    %u: %u, %u\n", i, x, y);
    // Equal locations at or above the map's start encode the token's index as x - start (start
    // 1000, x 1003 is token 3); below the start they are real locations and get a diagnostic.
    if (x == y) {
      if (x < start)
        inform(x, "token %u has %<x-location == y-location == %u%>", i, x);
      else
        fprintf(stream, "x-location == y-location == %u encodes token # %u\n", x,
                x - start);
    } else {
      inform(x, "token %u has %<x-location == %u%>", i, x);
      inform(y, "token %u has %<y-location == %u%>", i, y);
    }
  }
  fprintf(stream, "\n");
}

void dump_location_info(FILE *stream) {
  const line_maps *set = line_table;
  file_cache *fc = global_dc->source_file_cache;
  // The source lines of ordinary maps are read through this cache.
  tolvar_assert(fc);
  dump_labelled_location_range(stream, "RESERVED LOCATIONS", 0, RESERVED_LOCATIONS);
  unsigned used = set->info_ordinary.used;
  for (unsigned idx = 0; idx < used; ++idx) {
    // Each ordinary map's interval ends where the next map begins; the last ends at
    // highest_location.
    location_t end = idx + 1 < used ? set->info_ordinary.maps[idx + 1].start_location
                                    : set->highest_location;
    dump_ordinary_map(stream, *fc, idx, end);
  }
  dump_labelled_location_range(stream, "UNALLOCATED LOCATIONS", set->highest_location,
                               LINEMAPS_MACRO_LOWEST_LOCATION(set));
  // Walks the macro maps from the last to the first; the test decrements after comparing, so index
  // 0 is included and an empty table runs no iteration.
  for (unsigned idx = set->info_macro.used; idx-- > 0;)
    dump_macro_map(stream, idx);
  dump_labelled_location_range(stream, "MAX_LOCATION_T", MAX_LOCATION_T,
                               MAX_LOCATION_T + 1);
  // The bounds are unsigned 32-bit locations, so the ad-hoc interval is shown up to 0xffffffff.
  dump_labelled_location_range(stream, "AD-HOC LOCATIONS", ADHOC_LOCATION_BIT,
                               0xffffffff);
}

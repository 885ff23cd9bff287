// Queries on the line table: which map holds a location, and what file, line
// and column it stands for once macro expansions are unwound.
#include "preprocessor/locations/line_map.h"

#include <cstring>

#include "support/fancy_abort.h"
#include "support/filenames.h"

// Without a table only the reserved locations exist.
static void require_table_or_reserved(const line_maps *set, location_t loc) {
  // A null table is allowed only with a reserved location; any other location without a table
  // aborts.
  tolvar_assert(set != nullptr || loc < RESERVED_LOCATIONS);
}

static location_t strip_adhoc(const line_maps *set, location_t loc) {
  // An ad-hoc location is replaced by the plain location it wraps; any other value passes through
  // unchanged.
  return IS_ADHOC_LOC(loc) ? get_location_from_adhoc_loc(set, loc) : loc;
}

// The last map whose start is at or below LOC, trying the cached map first.
const line_map_ordinary *linemap_ordinary_map_lookup(const line_maps *set,
                                                     location_t loc) {
  const maps_info_ordinary &info = set->info_ordinary;
  if (info.used == 0)
    return nullptr;
  // Ordinary maps are sorted by increasing start. A cache index at or past used is stale and falls
  // back to map 0.
  unsigned mn = info.m_cache < info.used ? info.m_cache : 0;
  unsigned mx = info.used;
  const line_map_ordinary *cached = &info.maps[mn];
  // A hit needs loc at or past the cached start and before the next map's start, or the cached map
  // must be the last one. When loc lies below the cached start, only the maps before it are
  // searched.
  if (loc >= cached->start_location) {
    if (mn + 1 == mx || loc < cached[1].start_location)
      return cached;
  } else {
    mx = mn;
    mn = 0;
  }
  // For example, with starts 10, 50 and 90, cache 0 and loc 70: the cached test fails because 50
  // <= 70. Then md 1 (50 <= 70) sets mn to 1, and md 2 (90 > 70) sets mx to 2, so map 1 is
  // returned and cached.
  while (mx - mn > 1) {
    unsigned md = (mn + mx) / 2;
    if (info.maps[md].start_location > loc)
      mx = md;
    else
      mn = md;
  }
  // Remembering the hit lets a run of lookups in one file skip the search.
  info.m_cache = mn;
  return &info.maps[mn];
}

// Macro maps are sorted by decreasing start: the first one starting at or
// below LOC holds it.
static const line_map_macro *linemap_macro_map_lookup(const line_maps *set,
                                                      location_t loc) {
  const maps_info_macro &info = set->info_macro;
  if (info.used == 0)
    return nullptr;
  unsigned cache = info.m_cache < info.used ? info.m_cache : 0;
  const line_map_macro *cached = &info.maps[cache];
  // A macro map covers the n_tokens locations from its start, so a cache hit needs loc inside that
  // span, not just above the start.
  if (loc >= cached->start_location && loc < cached->start_location + cached->n_tokens)
    return cached;
  // The answer is the lowest index whose map starts at or below LOC. The
  // tokens looked up mostly belong to recent expansions: search from the
  // newest map back in doubling steps, then between the last two probes.
  unsigned mx = info.used - 1;
  // The last map has the lowest start; a loc below it belongs to no macro map.
  if (info.maps[mx].start_location > loc)
    return nullptr;
  unsigned mn = 0;
  // For example, with starts 900, 800, 700, 600, 500 and loc 750: mx begins at 4. Step 1 sees 600
  // <= 750 and sets mx to 3. Step 2 sees 800 > 750 and sets mn to 2. The bisection then picks
  // index 2, which starts at 700. If no probe overshoots, mn stays 0.
  for (size_t step = 1; step <= mx; step *= 2) {
    if (info.maps[mx - step].start_location > loc) {
      mn = static_cast<unsigned>(mx - step + 1);
      break;
    }
    mx -= static_cast<unsigned>(step);
  }
  // The bisection keeps maps[mx] starting at or below loc and every index below mn starting above
  // it.
  while (mn < mx) {
    unsigned md = (mn + mx) / 2;
    if (info.maps[md].start_location > loc)
      mn = md + 1;
    else
      mx = md;
  }
  info.m_cache = mn;
  return &info.maps[mn];
}

const line_map *linemap_lookup(const line_maps *set, location_t loc) {
  require_table_or_reserved(set, loc);
  if (!set)
    return nullptr;
  loc = strip_adhoc(set, loc);
  if (loc < RESERVED_LOCATIONS)
    return nullptr;
  // Macro locations are those from LINEMAPS_MACRO_LOWEST_LOCATION upward; every lower non-reserved
  // location is searched among the ordinary maps. The ad-hoc bit was stripped first, so these
  // range tests see the caret.
  if (loc >= LINEMAPS_MACRO_LOWEST_LOCATION(set))
    return linemap_macro_map_lookup(set, loc);
  return linemap_ordinary_map_lookup(set, loc);
}

const line_map_ordinary *linemap_included_from_linemap(const line_maps *set,
                                                       const line_map_ordinary *map) {
  // included_from is a location in the including file, 0 when there is none; looking it up yields
  // the includer's map.
  if (!map || map->included_from == 0)
    return nullptr;
  return linemap_ordinary_map_lookup(set, map->included_from);
}

bool linemap_tracks_macro_expansion_locs_p(const line_maps *set) {
  // Macro expansions are tracked only once a macro map array exists.
  return set->info_macro.maps != nullptr;
}

bool linemap_location_from_macro_expansion_p(const line_maps *set, location_t loc) {
  require_table_or_reserved(set, loc);
  if (!set)
    return false;
  loc = strip_adhoc(set, loc);
  return loc >= LINEMAPS_MACRO_LOWEST_LOCATION(set);
}

static unsigned macro_token_index(const line_maps *set, const line_map_macro *map,
                                  location_t loc) {
  loc = strip_adhoc(set, loc);
  // The token's position is its offset from the map's start; the assert keeps it within the map's
  // n_tokens.
  tolvar_assert(loc >= map->start_location && loc - map->start_location < map->n_tokens);
  return loc - map->start_location;
}

location_t linemap_macro_map_loc_unwind_toward_spelling(const line_maps *set,
                                                        const line_map_macro *map,
                                                        location_t loc) {
  return macro_map_spelling(map, macro_token_index(set, map, loc));
}

static location_t macro_map_definition_loc(const line_maps *set,
                                           const line_map_macro *map, location_t loc) {
  return macro_map_definition(map, macro_token_index(set, map, loc));
}

// The location outside every macro map that MACRO's expansion leads to,
// through the memo where an earlier walk passed. The maps walked (the
// innermost ones of a deep nest) are remembered as leading there too. Kept
// out of line: its frame would slow every caller's ordinary locations.
__attribute__((noinline)) static location_t
macro_map_expansion_point(const line_maps *set, const line_map_macro *macro) {
  // Only the first 32 maps walked, which are the innermost, get memo entries; a deeper nest is
  // still walked in full.
  const unsigned MAX_REMEMBERED = 32;
  unsigned walked[MAX_REMEMBERED];
  unsigned n_walked = 0;
  location_t loc;
  const line_map *m = macro;
  do {
    unsigned index = static_cast<unsigned>(linemap_check_macro(m) - set->info_macro.maps);
    // The memo is direct-mapped by map index, so maps whose indices agree modulo
    // MACRO_EXPANSION_MEMO_SIZE share a slot, and the latest write wins.
    const macro_expansion_memo &memo =
        set->m_expansion_memo[index % MACRO_EXPANSION_MEMO_SIZE];
    // The memo stores index + 1, so a zeroed entry matches no map, not even map 0.
    if (memo.map == index + 1) {
      loc = memo.point;
      break;
    }
    if (n_walked < MAX_REMEMBERED)
      walked[n_walked++] = index;
    loc = linemap_check_macro(m)->expansion;
    // The expansion point may itself lie inside an outer macro's expansion, so the walk continues
    // until the map reached is not a macro map.
    m = linemap_lookup(set, loc);
  } while (linemap_macro_expansion_map_p(m));
  // For example, macro A expanded inside macro B, which was expanded at file location 1000: the
  // walk goes A, B, 1000, and both A and B are recorded as leading to 1000.
  for (unsigned i = 0; i < n_walked; i++)
    set->m_expansion_memo[walked[i] % MACRO_EXPANSION_MEMO_SIZE] = {walked[i] + 1, loc};
  return loc;
}

// The spelling or definition location, one macro map at a time. Out of line
// with the walk above: the expansion point, which most callers want, stays
// cheap enough to be inlined.
__attribute__((noinline)) static location_t
unwind_macro_maps(const line_maps *set, location_t loc, const line_map *m,
                  location_resolution_kind kind, const line_map_ordinary **map) {
  // A spelling or definition location can itself be a macro location, for example an argument
  // spelled in an outer expansion, so the loop stops only at a non-macro map.
  while (linemap_macro_expansion_map_p(m)) {
    const line_map_macro *macro = linemap_check_macro(m);
    if (kind == RESOLVE_TO_SPELLING)
      loc = linemap_macro_map_loc_unwind_toward_spelling(set, macro, loc);
    else
      loc = macro_map_definition_loc(set, macro, loc);
    m = linemap_lookup(set, loc);
  }
  if (map)
    *map = linemap_check_ordinary(m);
  return loc;
}

// The expansion point of a location whose caret is not reserved.
static inline location_t resolve_to_expansion_point(const line_maps *set, location_t loc,
                                                    const line_map_ordinary **map) {
  const line_map *m = linemap_lookup(set, loc);
  if (linemap_macro_expansion_map_p(m)) {
    loc = macro_map_expansion_point(set, linemap_check_macro(m));
    // The second lookup runs only when the caller asked for the map, which is then the one holding
    // the expansion point.
    if (map)
      m = linemap_lookup(set, loc);
  }
  if (map)
    *map = linemap_check_ordinary(m);
  return loc;
}

location_t linemap_resolve_location(const line_maps *set, location_t loc,
                                    location_resolution_kind kind,
                                    const line_map_ordinary **map) {
  if (kind != RESOLVE_TO_EXPANSION_POINT && kind != RESOLVE_TO_SPELLING &&
      kind != RESOLVE_TO_DEFINITION)
    tolvar_unreachable();
  require_table_or_reserved(set, loc);
  // With no table or a reserved caret, the location resolves to itself with no map, as the
  // table-less queries do.
  if (!set || strip_adhoc(set, loc) < RESERVED_LOCATIONS) {
    if (map)
      *map = nullptr;
    return loc;
  }
  if (kind == RESOLVE_TO_EXPANSION_POINT)
    return resolve_to_expansion_point(set, loc, map);
  return unwind_macro_maps(set, loc, linemap_lookup(set, loc), kind, map);
}

location_t linemap_unwind_toward_expansion(const line_maps *set, location_t loc,
                                           const line_map **map) {
  const line_map_macro *macro = linemap_check_macro(*map);
  tolvar_assert(linemap_macro_expansion_map_p(macro));
  // One step outward: the token's spelling if that is still a macro location, else the point where
  // this macro was expanded. *map is updated to the result's map, so a caller can repeat the step.
  location_t resolved = linemap_macro_map_loc_unwind_toward_spelling(set, macro, loc);
  if (!linemap_location_from_macro_expansion_p(set, resolved))
    resolved = macro->expansion;
  *map = linemap_lookup(set, resolved);
  return resolved;
}

// True when the token at LOC was spelled at a reserved location or in a
// system header.
static bool spelled_out_of_sight(const line_maps *set, location_t loc) {
  const line_map_ordinary *map = nullptr;
  location_t spelling = linemap_resolve_location(set, loc, RESOLVE_TO_SPELLING, &map);
  // The map is null when the spelling is reserved, so a null map also counts as out of sight.
  return strip_adhoc(set, spelling) < RESERVED_LOCATIONS || !map || map->sysp;
}

location_t linemap_unwind_to_first_non_reserved_loc(const line_maps *set, location_t loc,
                                                    const line_map **map) {
  loc = strip_adhoc(set, loc);
  if (!linemap_location_from_macro_expansion_p(set, loc))
    return loc;
  // A location spelled in sight comes back unchanged, and *map is written only on the unwinding
  // path below.
  if (!spelled_out_of_sight(set, loc))
    return loc;
  const line_map *m = linemap_lookup(set, loc);
  // Climbs one expansion level at a time while the token's spelling stays hidden. It stops at the
  // first level whose spelling is visible, or at an ordinary map.
  while (linemap_macro_expansion_map_p(m) && spelled_out_of_sight(set, loc))
    loc = linemap_unwind_toward_expansion(set, loc, &m);
  if (map)
    *map = m;
  return loc;
}

expanded_location linemap_expand_location(const line_maps *set, const line_map *map,
                                          location_t loc) {
  require_table_or_reserved(set, loc);
  expanded_location xloc = {};
  if (IS_ADHOC_LOC(loc)) {
    // The data is read before the ad-hoc location is stripped, so a reserved caret still returns
    // it.
    xloc.data = get_data_from_adhoc_loc(set, loc);
    loc = get_location_from_adhoc_loc(set, loc);
  }
  if (loc < RESERVED_LOCATIONS)
    return xloc;
  // MAP must be the ordinary map holding the caret, such as one returned by
  // linemap_resolve_location; a null or macro map aborts.
  if (!map || linemap_macro_expansion_map_p(map))
    tolvar_unreachable();
  const line_map_ordinary *ord = linemap_check_ordinary(map);
  xloc.file = ord->to_file;
  xloc.line = static_cast<int>(SOURCE_LINE(ord, loc));
  xloc.column = static_cast<int>(SOURCE_COLUMN(ord, loc));
  xloc.sysp = ord->sysp != 0;
  return xloc;
}

int linemap_get_expansion_line(const line_maps *set, location_t loc) {
  require_table_or_reserved(set, loc);
  if (!set || strip_adhoc(set, loc) < RESERVED_LOCATIONS)
    return 0;
  const line_map_ordinary *map = nullptr;
  loc = resolve_to_expansion_point(set, loc, &map);
  return map ? static_cast<int>(SOURCE_LINE(map, strip_adhoc(set, loc))) : 0;
}

const char *linemap_get_expansion_filename(const line_maps *set, location_t loc) {
  require_table_or_reserved(set, loc);
  if (!set || strip_adhoc(set, loc) < RESERVED_LOCATIONS)
    return nullptr;
  const line_map_ordinary *map = nullptr;
  resolve_to_expansion_point(set, loc, &map);
  // Only the map is wanted here; the resolved location itself is discarded.
  return map ? map->to_file : nullptr;
}

int linemap_location_in_system_header_p(const line_maps *set, location_t loc) {
  require_table_or_reserved(set, loc);
  if (!set)
    return 0;
  loc = strip_adhoc(set, loc);
  if (loc < RESERVED_LOCATIONS)
    return 0;
  for (;;) {
    const line_map *map = linemap_lookup(set, loc);
    if (!map)
      return 0;
    // Once an ordinary map is reached, its sysp flag is the answer.
    if (!linemap_macro_expansion_map_p(map))
      return linemap_check_ordinary(map)->sysp;
    const line_map_macro *macro = linemap_check_macro(map);
    location_t spelling = linemap_macro_map_loc_unwind_toward_spelling(set, macro, loc);
    // A token spelled at a reserved location has no file of its own, so the macro's expansion
    // point is followed instead.
    loc = strip_adhoc(set, spelling) < RESERVED_LOCATIONS ? macro->expansion : spelling;
    loc = strip_adhoc(set, loc);
  }
}

bool linemap_location_from_macro_definition_p(const line_maps *set, location_t loc) {
  loc = strip_adhoc(set, loc);
  if (!linemap_location_from_macro_expansion_p(set, loc))
    return false;
  for (;;) {
    const line_map_macro *map = linemap_check_macro(linemap_lookup(set, loc));
    location_t spelling = linemap_macro_map_loc_unwind_toward_spelling(set, map, loc);
    // The spelling is followed through nested macros until it leaves macro space. The answer is
    // true when that location equals the token's definition location in the last macro map walked.
    if (!linemap_location_from_macro_expansion_p(set, spelling))
      return spelling == macro_map_definition_loc(set, map, loc);
    loc = strip_adhoc(set, spelling);
  }
}

const line_map *first_map_in_common(const line_maps *set, location_t loc0,
                                    location_t loc1, location_t *res_loc0,
                                    location_t *res_loc1) {
  loc0 = strip_adhoc(set, loc0);
  loc1 = strip_adhoc(set, loc1);
  const line_map *map0 = linemap_lookup(set, loc0);
  const line_map *map1 = linemap_lookup(set, loc1);
  // The inner expansion has the lower start: it steps out first.
  while (linemap_macro_expansion_map_p(map0) && linemap_macro_expansion_map_p(map1) &&
         map0 != map1) {
    // For example, loc0 in a map starting at 500 that was expanded within the map starting at 800,
    // where loc1 lies: 500 < 800, so loc0 becomes its expansion point inside map 800, and the maps
    // then agree.
    if (map0->start_location < map1->start_location) {
      loc0 = strip_adhoc(set, linemap_check_macro(map0)->expansion);
      map0 = linemap_lookup(set, loc0);
    } else {
      loc1 = strip_adhoc(set, linemap_check_macro(map1)->expansion);
      map1 = linemap_lookup(set, loc1);
    }
  }
  // The result is null when the maps never meet or meet outside macro space; the out parameters
  // are then left untouched.
  if (map0 != map1 || !linemap_macro_expansion_map_p(map0))
    return nullptr;
  *res_loc0 = loc0;
  *res_loc1 = loc1;
  return map0;
}

int linemap_compare_locations(const line_maps *set, location_t pre, location_t post) {
  require_table_or_reserved(set, pre);
  require_table_or_reserved(set, post);
  // Without a table both locations are reserved, and their plain difference orders them.
  if (!set)
    return static_cast<int>(post - pre);
  location_t l0 = strip_adhoc(set, pre);
  location_t l1 = strip_adhoc(set, post);
  if (l0 == l1)
    return 0;
  bool pre_virtual_p = linemap_location_from_macro_expansion_p(set, l0);
  bool post_virtual_p = linemap_location_from_macro_expansion_p(set, l1);
  // Macro locations are compared by their expansion points, so a token orders by where its macro
  // was expanded.
  if (pre_virtual_p)
    l0 = strip_adhoc(
        set, linemap_resolve_location(set, l0, RESOLVE_TO_EXPANSION_POINT, nullptr));
  if (post_virtual_p)
    l1 = strip_adhoc(
        set, linemap_resolve_location(set, l1, RESOLVE_TO_EXPANSION_POINT, nullptr));
  if (l0 == l1 && pre_virtual_p && post_virtual_p) {
    // Two tokens of one expansion: their order within the common map.
    location_t i0 = 0, i1 = 0;
    // Both expand at one point: first_map_in_common strips ad-hoc bits itself and returns token
    // locations inside one macro map, whose difference orders the tokens.
    if (first_map_in_common(set, pre, post, &i0, &i1)) {
      l0 = i0;
      l1 = i1;
    }
  }
  // For example, pre 100 and post 250 give 150, positive because pre comes first.
  return static_cast<int>(l1 - l0);
}

bool linemap_get_file_highest_location(const line_maps *set, const char *file_name,
                                       location_t *loc) {
  if (!set || set->info_ordinary.used == 0)
    return false;
  // Scans from the newest ordinary map backwards, so the last map naming the file wins.
  for (unsigned i = set->info_ordinary.used; i-- > 0;) {
    const line_map_ordinary *map = &set->info_ordinary.maps[i];
    if (map->to_file && filename_cmp(map->to_file, file_name) == 0) {
      *loc = i + 1 == set->info_ordinary.used ? set->highest_location
                                              : map[1].start_location - 1;
      return true;
    }
  }
  return false;
}

// Building the line table: handing out ordinary locations line by line and
// macro locations expansion by expansion.
#include "preprocessor/locations/line_map_build.h"

#include <cstdio>
#include <cstring>

#include "preprocessor/locations/line_map_adhoc.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/platform/region_map.h"

void linemap_init(line_maps *set, location_t builtin_location) {
  *set = line_maps();
  set->m_reallocator = xrealloc;
  set->highest_location = RESERVED_LOCATIONS - 1;
  set->highest_line = RESERVED_LOCATIONS - 1;
  set->builtin_location = builtin_location;
  rebuild_location_adhoc_htab(set);
}

// Without a round-alloc hook the client gets exactly what it asked for.
static size_t round_alloc_size(const line_maps *set, size_t size) {
  return set->m_round_alloc_size ? set->m_round_alloc_size(size) : size;
}

// Makes room for one more map of type T in INFO; returns the new map,
// zeroed. Earlier map pointers are invalid afterwards. Only the map handed
// out is zeroed: the rest of a grown array stays untouched until used.
template <typename T, typename Info>
static T *line_map_new_raw(line_maps *set, Info &info) {
  if (info.used == info.allocated) {
    size_t count = info.allocated ? info.allocated : 128;
    if (count < info.used + 1)
      count = info.used + 1;
    count *= 2;
    size_t bytes = round_alloc_size(set, count * sizeof(T));
    count = bytes / sizeof(T);
    info.maps = static_cast<T *>(set->m_reallocator(info.maps, count * sizeof(T)));
    info.allocated = static_cast<unsigned>(count);
    // The array grows for the whole run and is written in order: with small
    // pages each 4 KiB of it would cost a page fault.
    if (set->m_reallocator == xrealloc)
      region_advise_huge_block(info.maps, count * sizeof(T));
  }
  T *map = &info.maps[info.used++];
  memset(static_cast<void *>(map), 0, sizeof(T));
  return map;
}

// The start of the last line of MAP that lies before location NEXT.
static location_t last_line_start_before(const line_map_ordinary *map, location_t next) {
  location_t mask = (1U << map->m_column_and_range_bits) - 1;
  return map->start_location + ((next - 1 - map->start_location) & ~mask);
}

// No ordinary location is left to hand out: the last one is never used as a
// line start. New lines and columns then get NO_LOCATION, and no map is
// added, so the maps stay sorted and no location is given out twice.
static bool location_space_exhausted(const line_maps *set) {
  return set->highest_line >= ORDINARY_LOCATION_LIMIT - 1;
}

static location_t mark_location_space_exhausted(line_maps *set) {
  set->highest_location = ORDINARY_LOCATION_LIMIT - 1;
  set->highest_line = ORDINARY_LOCATION_LIMIT - 1;
  set->max_column_hint = 1;
  return NO_LOCATION;
}

const line_map *linemap_add(line_maps *set, lc_reason reason, unsigned int sysp,
                            const char *to_file, linenum_type to_line) {
  unsigned range_bits = set->highest_location + 1 < LINE_MAP_MAX_LOCATION_WITH_COLS
                            ? set->default_range_bits
                            : 0;
  location_t start_location = set->highest_location + 1;
  location_t alignment = (1U << range_bits) - 1;
  start_location = (start_location + alignment) & ~alignment;

  const line_map_ordinary *newest = LINEMAPS_LAST_ORDINARY_MAP(set);
  if (reason == LC_LEAVE && (!newest || newest->included_from == 0) && !to_file) {
    // Leaving the main file.
    set->depth--;
    return nullptr;
  }

  if (start_location >= ORDINARY_LOCATION_LIMIT || location_space_exhausted(set)) {
    // Keep the include depth right for the LC_LEAVE that matches an LC_ENTER.
    if (reason == LC_ENTER)
      set->depth++;
    else if (reason == LC_LEAVE)
      set->depth--;
    mark_location_space_exhausted(set);
    return nullptr;
  }

  line_map_ordinary *map = line_map_new_raw<line_map_ordinary>(set, set->info_ordinary);
  map->start_location = start_location;
  map->reason = static_cast<unsigned char>(reason);
  if (to_file && *to_file == '\0' && reason != LC_RENAME_VERBATIM)
    to_file = "<stdin>";
  if (reason == LC_RENAME_VERBATIM)
    reason = LC_RENAME;

  unsigned index = set->info_ordinary.used - 1;
  const line_map_ordinary *from = index ? map - 1 : nullptr;
  const line_map_ordinary *includer = nullptr;
  if (reason == LC_LEAVE) {
    includer = linemap_included_from_linemap(set, from);
    if (!to_file) {
      to_file = includer->to_file;
      sysp = includer->sysp;
      to_line = SOURCE_LINE(includer, includer[1].start_location);
    }
  }

  map->sysp = static_cast<unsigned char>(sysp);
  map->to_file = to_file;
  map->to_line = to_line;
  set->info_ordinary.m_cache = index;
  map->m_column_and_range_bits = 0;
  map->m_range_bits = 0;
  set->highest_location = start_location;
  set->highest_line = start_location;
  set->max_column_hint = 0;

  if (reason == LC_ENTER) {
    if (set->depth != 0 && from)
      map->included_from = last_line_start_before(from, start_location);
    set->depth++;
    if (set->trace_includes) {
      for (unsigned i = 1; i < set->depth; i++)
        putc('.', stderr);
      fprintf(stderr, " %s\n", to_file);
    }
  } else if (reason == LC_RENAME) {
    map->included_from = from ? from->included_from : 0;
  } else if (reason == LC_LEAVE) {
    set->depth--;
    map->included_from = includer ? includer->included_from : 0;
  }
  return map;
}

location_t linemap_line_start(line_maps *set, linenum_type to_line,
                              unsigned int max_column_hint) {
  if (location_space_exhausted(set))
    return NO_LOCATION;
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(set);
  tolvar_assert(map != nullptr);
  location_t highest = set->highest_location;
  linenum_type last_line = SOURCE_LINE(map, set->highest_line);
  int64_t line_delta = static_cast<int64_t>(to_line) - last_line;
  unsigned effective_column_bits = map->m_column_and_range_bits - map->m_range_bits;
  uint64_t r;

  if (line_delta < 0 ||
      (line_delta > 10 && line_delta * map->m_column_and_range_bits > 1000) ||
      max_column_hint >= (1U << effective_column_bits) ||
      (max_column_hint <= 80 && effective_column_bits >= 10) ||
      (highest > PACKED_RANGE_LOCATION_LIMIT && map->m_range_bits > 0) ||
      (highest > LINE_MAP_MAX_LOCATION_WITH_COLS &&
       (set->max_column_hint || highest >= ORDINARY_LOCATION_LIMIT))) {
    unsigned column_bits, range_bits;
    if (max_column_hint > MAX_TRACKED_COLUMN ||
        highest > LINE_MAP_MAX_LOCATION_WITH_COLS) {
      // Columns are given up for the rest of this map.
      column_bits = 0;
      range_bits = 0;
      max_column_hint = 1;
      if (highest >= ORDINARY_LOCATION_LIMIT)
        return mark_location_space_exhausted(set);
    } else {
      range_bits = highest <= PACKED_RANGE_LOCATION_LIMIT ? set->default_range_bits : 0;
      column_bits = 7;
      while (max_column_hint >= (1U << column_bits))
        column_bits++;
      max_column_hint = 1U << column_bits;
      column_bits += range_bits;
    }
    if (line_delta < 0 || last_line != map->to_line ||
        SOURCE_COLUMN(map, highest) >= (1U << (column_bits - range_bits)) ||
        static_cast<uint64_t>(to_line - map->to_line) >=
            (uint64_t(1) << (32 - column_bits)) ||
        range_bits < map->m_range_bits) {
      map = linemap_check_ordinary(
          linemap_add(set, LC_RENAME, map->sysp, map->to_file, to_line));
      if (!map)
        return NO_LOCATION;
    }
    line_map_ordinary *mutable_map = const_cast<line_map_ordinary *>(map);
    mutable_map->m_column_and_range_bits = static_cast<unsigned char>(column_bits);
    mutable_map->m_range_bits = static_cast<unsigned char>(range_bits);
    r = map->start_location + (uint64_t(to_line - map->to_line) << column_bits);
  } else {
    r = set->highest_line + (uint64_t(line_delta) << map->m_column_and_range_bits);
    max_column_hint = set->max_column_hint;
  }

  // The last ordinary location is never a line start (see
  // location_space_exhausted).
  if (r >= ORDINARY_LOCATION_LIMIT - 1)
    return mark_location_space_exhausted(set);
  set->highest_line = static_cast<location_t>(r);
  if (set->highest_line > set->highest_location)
    set->highest_location = set->highest_line;
  set->max_column_hint = max_column_hint;
  return set->highest_line;
}

location_t linemap_position_for_column(line_maps *set, unsigned int to_column) {
  if (location_space_exhausted(set))
    return NO_LOCATION;
  location_t r = set->highest_line;
  if (to_column >= set->max_column_hint) {
    if (r > LINE_MAP_MAX_LOCATION_WITH_COLS || to_column > MAX_TRACKED_COLUMN)
      return r;
    const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(set);
    r = linemap_line_start(set, SOURCE_LINE(map, r), to_column + 50);
    if (r == NO_LOCATION)
      return NO_LOCATION;
    if (LINEMAPS_LAST_ORDINARY_MAP(set)->m_column_and_range_bits == 0)
      return r;
  }
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(set);
  r = r + (to_column << map->m_range_bits);
  if (r >= set->highest_location)
    set->highest_location = r;
  return r;
}

location_t linemap_position_for_line_and_column(line_maps *set,
                                                const line_map_ordinary *map,
                                                linenum_type line, unsigned int column) {
  location_t r =
      map->start_location + ((line - map->to_line) << map->m_column_and_range_bits);
  location_t column_part = (column & ((1U << map->m_column_and_range_bits) - 1))
                           << map->m_range_bits;
  if (r + column_part <= LINE_MAP_MAX_LOCATION_WITH_COLS)
    r += column_part;
  location_t lowest_macro = LINEMAPS_MACRO_LOWEST_LOCATION(set);
  if (r >= lowest_macro)
    r = lowest_macro - 1;
  if (r > set->highest_location)
    set->highest_location = r;
  return r;
}

location_t linemap_position_for_loc_and_offset(line_maps *set, location_t loc,
                                               int offset) {
  if (IS_ADHOC_LOC(loc))
    loc = get_location_from_adhoc_loc(set, loc);
  if (loc < RESERVED_LOCATIONS || offset == 0 ||
      linemap_location_from_macro_expansion_p(set, loc))
    return loc;

  const line_map_ordinary *map = nullptr;
  loc = linemap_resolve_location(set, loc, RESOLVE_TO_SPELLING, &map);
  location_t target = loc + (static_cast<location_t>(offset) << map->m_range_bits);
  if (map->start_location >= target)
    return loc;

  linenum_type line = SOURCE_LINE(map, loc);
  unsigned column = SOURCE_COLUMN(map, loc);
  // The target may lie in a later map that only renames this file, as a
  // relayout of a long line does.
  while (map != LINEMAPS_LAST_ORDINARY_MAP(set)) {
    const line_map_ordinary *next = map + 1;
    if (target < next->start_location)
      break;
    if (next->reason != LC_RENAME || strcmp(next->to_file, map->to_file) != 0 ||
        next->to_line > line)
      return loc;
    map = next;
  }

  column += static_cast<unsigned>(offset);
  if (column >= (1U << (map->m_column_and_range_bits - map->m_range_bits)))
    return loc;
  location_t r = linemap_position_for_line_and_column(set, map, line, column);
  if (r > set->highest_location || linemap_lookup(set, r) != map)
    return loc;
  return r;
}

// With a client's reallocator, pairs in a block shared by many maps; a
// request larger than a quarter of a block gets a block of its own, so a
// block never wastes more than that quarter at its end. The default
// reallocator's pairs come from large mapped regions instead: filling them
// costs a page fault per 2 MiB rather than per 4 KiB.
const size_t MACRO_LOCATION_BLOCK = (size_t(1) << 18) / sizeof(location_t);

static location_t *new_macro_location_block(line_maps *set, size_t count) {
  void **block = static_cast<void **>(
      set->m_reallocator(nullptr, sizeof(void *) + count * sizeof(location_t)));
  *block = set->m_macro_location_arena.blocks;
  set->m_macro_location_arena.blocks = block;
  return reinterpret_cast<location_t *>(block + 1);
}

static location_t *macro_locations_alloc(line_maps *set, size_t count) {
  macro_location_arena &arena = set->m_macro_location_arena;
  if (count == 0)
    return nullptr;
  if (set->m_reallocator == xrealloc)
    return static_cast<location_t *>(
        region_alloc(&arena.regions, count * sizeof(location_t)));
  if (count > MACRO_LOCATION_BLOCK / 4)
    return new_macro_location_block(set, count);
  if (count > arena.left) {
    arena.next = new_macro_location_block(set, MACRO_LOCATION_BLOCK);
    arena.left = MACRO_LOCATION_BLOCK;
  }
  location_t *result = arena.next;
  arena.next += count;
  arena.left -= count;
  return result;
}

// Compact maps tag each token's definition in a byte.
const unsigned int MAX_COMPACT_DEFINITIONS = 255;

const line_map_macro *linemap_enter_macro_unzeroed(line_maps *set, cpp_hashnode *node,
                                                   location_t expansion,
                                                   unsigned int num_tokens,
                                                   unsigned int definitions) {
  location_t start_location = LINEMAPS_MACRO_LOWEST_LOCATION(set) - num_tokens;
  if (start_location < ORDINARY_LOCATION_LIMIT ||
      num_tokens > LINEMAPS_MACRO_LOWEST_LOCATION(set))
    return nullptr;
  line_map_macro *map = line_map_new_raw<line_map_macro>(set, set->info_macro);
  map->start_location = start_location;
  map->n_tokens = num_tokens;
  map->macro = node;
  const bool compact = num_tokens && definitions <= MAX_COMPACT_DEFINITIONS;
  map->m_definitions = compact ? definitions + 1 : 0;
  if (compact) {
    size_t tag_words = (size_t(num_tokens) + sizeof(location_t) - 1) / sizeof(location_t);
    map->macro_locations =
        macro_locations_alloc(set, size_t(num_tokens) + 1 + definitions + tag_words);
    map->macro_locations[num_tokens] = 0;
  } else {
    map->macro_locations = macro_locations_alloc(set, 2 * size_t(num_tokens));
  }
  map->expansion = expansion;
  set->info_macro.m_cache = set->info_macro.used - 1;
  return map;
}

const line_map_macro *linemap_enter_macro(line_maps *set, cpp_hashnode *node,
                                          location_t expansion, unsigned int num_tokens) {
  const line_map_macro *map =
      linemap_enter_macro_unzeroed(set, node, expansion, num_tokens, MACRO_MAP_PAIRS);
  if (map)
    linemap_clear_macro_tokens(map, 0);
  return map;
}

void linemap_clear_macro_tokens(const line_map_macro *map, unsigned int from) {
  if (from >= map->n_tokens)
    return;
  const size_t count = map->n_tokens - from;
  if (!map->m_definitions) {
    memset(map->macro_locations + 2 * size_t(from), 0, 2 * count * sizeof(location_t));
    return;
  }
  memset(map->macro_locations + from, 0, count * sizeof(location_t));
  memset(macro_map_compact_tags(map) + from, 0, count);
  if (from == 0)
    map->macro_locations[map->n_tokens] = 0;
}

void linemap_release_macro_locations(line_maps *set, void (*release)(void *)) {
  macro_location_arena &arena = set->m_macro_location_arena;
  for (void *block = arena.blocks; block;) {
    void *before = *static_cast<void **>(block);
    release(block);
    block = before;
  }
  region_arena_release(&arena.regions);
  arena = macro_location_arena();
}

// The tag of DEFINITION in a compact map. The tokens of one argument are
// added one after another with the same definition, so the last one kept
// mostly matches; the room was sized to the differing definitions the
// caller can add, so a full map has this one already.
static unsigned char definition_tag(const line_map_macro *map, location_t definition) {
  location_t &kept = map->macro_locations[map->n_tokens];
  location_t *definitions = macro_map_compact_definitions(map);
  if (kept && definitions[kept - 1] == definition)
    return static_cast<unsigned char>(kept);
  if (kept < map->m_definitions - 1) {
    definitions[kept++] = definition;
    return static_cast<unsigned char>(kept);
  }
  for (unsigned int i = 0; i < kept; i++)
    if (definitions[i] == definition)
      return static_cast<unsigned char>(i + 1);
  tolvar_unreachable();
}

location_t linemap_add_macro_token_slow(const line_map_macro *map, unsigned int token_no,
                                        location_t orig_loc,
                                        location_t orig_parm_replacement_loc) {
  tolvar_assert(token_no < map->n_tokens);
  if (!map->m_definitions) {
    map->macro_locations[2 * token_no] = orig_loc;
    map->macro_locations[2 * token_no + 1] = orig_parm_replacement_loc;
  } else {
    map->macro_locations[token_no] = orig_loc;
    macro_map_compact_tags(map)[token_no] =
        orig_parm_replacement_loc == orig_loc
            ? 0
            : definition_tag(map, orig_parm_replacement_loc);
  }
  return map->start_location + token_no;
}

location_t linemap_module_loc(line_maps *set, location_t from, const char *name) {
  const line_map *map = linemap_add(set, LC_MODULE, false, name, 0);
  if (!map)
    return NO_LOCATION;
  const_cast<line_map_ordinary *>(linemap_check_ordinary(map))->included_from = from;
  return linemap_line_start(set, 0, 0);
}

void linemap_module_reparent(line_maps *set, location_t loc, location_t new_parent) {
  const line_map *map = linemap_lookup(set, loc);
  tolvar_assert(map && !linemap_macro_expansion_map_p(map));
  const_cast<line_map_ordinary *>(linemap_check_ordinary(map))->included_from =
      new_parent;
}

location_t linemap_module_restore(line_maps *set, unsigned int lwm) {
  tolvar_assert(lwm >= 1 && lwm <= set->info_ordinary.used);
  // Copies: adding a map may move the array.
  line_map_ordinary pre = set->info_ordinary.maps[lwm - 1];
  location_t next_start = lwm < set->info_ordinary.used
                              ? set->info_ordinary.maps[lwm].start_location
                              : set->highest_location + 1;
  linenum_type last_line = SOURCE_LINE(&pre, last_line_start_before(&pre, next_start));
  const line_map *map =
      linemap_add(set, LC_RENAME_VERBATIM, pre.sysp, pre.to_file, last_line);
  if (!map)
    return NO_LOCATION;
  const_cast<line_map_ordinary *>(linemap_check_ordinary(map))->included_from =
      pre.included_from;
  return map->start_location;
}

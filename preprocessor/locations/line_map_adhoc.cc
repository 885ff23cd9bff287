// Combined locations: short same-line ranges packed into the caret's low
// bits, everything else an index into the ad-hoc table.
#include "preprocessor/locations/line_map_adhoc.h"

#include "preprocessor/locations/adhoc_index.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/platform/region_map.h"

// Enters the entry at POSITION into the index; a later duplicate takes
// the slot, as the one a lookup then finds.
static void index_entry(location_adhoc_data_map &map, unsigned position) {
  const location_adhoc_data &entry = map.data[position];
  uint32_t hash = location_adhoc_hash(entry);
  adhoc_index_fill(map.htab, adhoc_index_find_slot(map.htab, map.data, entry, hash), hash,
                   position);
}

// Every entry from 0 to curr_loc is indexed again, so no sorted run is left afterwards.
void rebuild_location_adhoc_htab(line_maps *set) {
  location_adhoc_data_map &map = set->m_location_adhoc_data_map;
  adhoc_index_delete(map.htab);
  map.htab = adhoc_index_create(100);
  map.index_max = 0;
  // index_max ends as the highest caret of any entry, which keeps the rule that every indexed
  // caret is at most index_max.
  for (unsigned i = 0; i < map.curr_loc; i++) {
    index_entry(map, i);
    if (map.data[i].locus > map.index_max)
      map.index_max = map.data[i].locus;
  }
  // With the run empty at the array's end, the next entry whose caret is above index_max can open
  // a new run.
  map.tail_start = map.tail_end = map.curr_loc;
}

line_maps::~line_maps() { adhoc_index_delete(m_location_adhoc_data_map.htab); }

static const location_adhoc_data &adhoc_entry(const line_maps *set, location_t loc) {
  tolvar_assert(IS_ADHOC_LOC(loc));
  // The bits below the ad-hoc bit are the entry's index: 0x80000005 names data[5].
  unsigned index = loc & MAX_LOCATION_T;
  tolvar_assert(index < set->m_location_adhoc_data_map.curr_loc);
  return set->m_location_adhoc_data_map.data[index];
}

location_t get_location_from_adhoc_loc(const line_maps *set, location_t loc) {
  return adhoc_entry(set, loc).locus;
}

void *get_data_from_adhoc_loc(const line_maps *set, location_t loc) {
  return adhoc_entry(set, loc).data;
}

unsigned get_discriminator_from_adhoc_loc(const line_maps *set, location_t loc) {
  return adhoc_entry(set, loc).discriminator;
}

unsigned get_discriminator_from_loc(const line_maps *set, location_t loc) {
  // Only ad-hoc entries carry a discriminator, so a plain location reports 0.
  return IS_ADHOC_LOC(loc) ? get_discriminator_from_adhoc_loc(set, loc) : 0;
}

source_range line_maps::get_range_from_adhoc_loc(location_t loc) const {
  return adhoc_entry(this, loc).src_range;
}

// The ordinary map of a caret that may carry packed range bits.
static const line_map_ordinary *ordinary_map_of(const line_maps *set, location_t loc) {
  // Reserved and macro locations have no ordinary map, so callers must rule them out first.
  const line_map *map = linemap_lookup(set, loc);
  tolvar_assert(map && !linemap_macro_expansion_map_p(map));
  return linemap_check_ordinary(map);
}

// The position + 1 of ENTRY in the sorted run, 0 when it is not there.
static unsigned tail_find(const location_adhoc_data_map &map,
                          const location_adhoc_data &entry) {
  unsigned lo = map.tail_start, hi = map.tail_end;
  // An empty run cannot match, and neither can a caret above the run's last, since the run is
  // sorted; the search is skipped.
  if (lo == hi || entry.locus > map.data[hi - 1].locus)
    return 0;
  // This is a lower-bound search: lo ends at the first run entry whose caret is not below
  // entry.locus.
  while (lo < hi) {
    unsigned mid = lo + (hi - lo) / 2;
    if (map.data[mid].locus < entry.locus)
      lo = mid + 1;
    else
      hi = mid;
  }
  // Entries may share a caret yet differ in range or data, so each entry with an equal caret is
  // compared in full. With run carets 10, 12, 12, 15 and locus 12, lo stops at the first 12 and
  // both 12s are checked.
  for (; lo < map.tail_end && map.data[lo].locus == entry.locus; lo++)
    if (location_adhoc_same(map.data[lo], entry))
      return lo + 1;
  return 0;
}

// Hands the sorted run to the index, which then holds every caret up to
// the run's last; an empty run starts again at the end of the array.
static void flush_tail(location_adhoc_data_map &map) {
  for (unsigned i = map.tail_start; i < map.tail_end; i++)
    index_entry(map, i);
  // The run is sorted, so its last caret is its highest. By the run's rule that caret is above the
  // old index_max, so the index's bound stays true.
  if (map.tail_end > map.tail_start)
    map.index_max = map.data[map.tail_end - 1].locus;
  map.tail_start = map.tail_end = map.curr_loc;
}

static unsigned append_entry(line_maps *set, const location_adhoc_data &entry) {
  location_adhoc_data_map &map = set->m_location_adhoc_data_map;
  // The index is ORed with the ad-hoc bit to form a location, so it must stay below that bit.
  tolvar_assert(map.curr_loc < ADHOC_LOCATION_BIT);
  if (map.curr_loc >= map.allocated) {
    line_map_realloc reallocator = set->m_reallocator ? set->m_reallocator : xrealloc;
    // Capacity starts at 128 entries and then doubles: 256, 512, and so on.
    map.allocated = map.allocated == 0 ? 128 : map.allocated * 2;
    size_t size = map.allocated * sizeof(location_adhoc_data);
    map.data = static_cast<location_adhoc_data *>(reallocator(map.data, size));
    // The array is filled entry by entry for the whole run: with small
    // pages each 4 KiB of it would cost a page fault. A host's memory is
    // left as the host made it.
    if (reallocator == xrealloc)
      region_advise_huge_block(map.data, size);
  }
  unsigned index = map.curr_loc++;
  map.data[index] = entry;
  return index;
}

// Steps 3 and 4 of combining, once packing was ruled out.
static location_t combine_unpacked(line_maps *set, location_t locus,
                                   source_range src_range, void *data,
                                   unsigned discriminator) {
  location_adhoc_data_map &map = set->m_location_adhoc_data_map;
  bool plain = data == nullptr && discriminator == 0;
  // With no data, no discriminator and no spread, the caret alone says everything, so no entry is
  // made.
  if (plain && locus == src_range.start && locus == src_range.finish)
    return locus;
  // This counts plain ranges that could not be packed and so need an entry.
  if (plain)
    set->num_unoptimized_ranges++;

  location_adhoc_data lb = {locus, src_range, data, discriminator};
  // A caret above index_max cannot be in htab, so only the sorted run can already hold this entry.
  if (locus > map.index_max) {
    // found is the position + 1, so 0 means absent.
    if (unsigned found = tail_find(map, lb))
      return (found - 1) | ADHOC_LOCATION_BIT;
    // A caret below the run's last, or a run no longer at the end of the
    // array, ends the run.
    bool extends =
        map.tail_end == map.curr_loc &&
        (map.tail_start == map.tail_end || locus >= map.data[map.tail_end - 1].locus);
    if (!extends)
      flush_tail(map);
    // After a flush, a caret no longer above index_max belongs in htab and takes the hash path
    // below.
    if (locus > map.index_max) {
      unsigned index = append_entry(set, lb);
      // The append went to the array's end, so the run either grows or, after a flush, starts with
      // this entry.
      map.tail_end = map.curr_loc;
      return index | ADHOC_LOCATION_BIT;
    }
  }

  // Carets at or below index_max are looked up and added through htab only, never through the run.
  uint32_t hash = location_adhoc_hash(lb);
  location_adhoc_slot *slot = adhoc_index_find_slot(map.htab, map.data, lb, hash);
  // A filled slot holds the position + 1 of an equal entry already stored.
  if (slot->position)
    return (slot->position - 1) | ADHOC_LOCATION_BIT;
  unsigned index = append_entry(set, lb);
  // The slot found by the lookup is the one filled, so the next identical request finds this
  // entry.
  adhoc_index_fill(map.htab, slot, hash, index);
  return index | ADHOC_LOCATION_BIT;
}

location_t line_maps::get_or_create_combined_loc(location_t locus, source_range src_range,
                                                 void *data, unsigned discriminator) {
  // A combined caret is unwrapped first, so an entry never refers to another entry.
  if (IS_ADHOC_LOC(locus))
    locus = get_location_from_adhoc_loc(this, locus);
  // Location 0 with no data stays 0, and any range or discriminator is dropped.
  if (locus == 0 && data == nullptr)
    return 0;

  bool plain = data == nullptr && discriminator == 0;
  location_t lowest_macro = LINEMAPS_MACRO_LOWEST_LOCATION(this);
  // Packing needs a plain request whose range starts at the caret and does not run backward. All
  // three locations must be non-reserved and below the macro maps, and the caret must be below the
  // packed-range limit.
  if (plain && src_range.start == locus && src_range.finish >= src_range.start &&
      src_range.start >= RESERVED_LOCATIONS && locus < PACKED_RANGE_LOCATION_LIMIT &&
      locus < lowest_macro && src_range.start < lowest_macro &&
      src_range.finish < lowest_macro) {
    const line_map_ordinary *caret_map = ordinary_map_of(this, locus);
    // This is the width in columns. With 5 range bits, caret and start 0x1000 and finish 0x1060,
    // column_diff is 0x60 >> 5 = 3.
    location_t column_diff =
        (src_range.finish - src_range.start) >> caret_map->m_range_bits;
    // The width must fit in the caret's range bits. Here 3 < 32 packs to 0x1003, which
    // get_range_from_loc reads back as 0x1000 to 0x1060.
    if (column_diff < (1U << caret_map->m_range_bits)) {
      num_optimized_ranges++;
      return locus | column_diff;
    }
  }
  return combine_unpacked(this, locus, src_range, data, discriminator);
}

source_range line_maps::get_range_from_loc(location_t loc) const {
  if (IS_ADHOC_LOC(loc))
    return get_range_from_adhoc_loc(loc);
  // Reserved and macro locations, and those above the packed-range limit, carry no packed width,
  // so their range is the location itself.
  if (loc < RESERVED_LOCATIONS || loc >= LINEMAPS_MACRO_LOWEST_LOCATION(this) ||
      loc > PACKED_RANGE_LOCATION_LIMIT)
    return {loc, loc};
  const line_map_ordinary *map = ordinary_map_of(this, loc);
  location_t offset = loc & ((1U << map->m_range_bits) - 1);
  location_t start = loc - offset;
  // The packed width is in columns, so it is shifted back up by the range bits to give the finish
  // location.
  return {start, start + (offset << map->m_range_bits)};
}

location_t line_maps::make_location(location_t caret, location_t start,
                                    location_t finish) {
  // The lexer's case: three plain locations in one ordinary map, whose
  // range bits answer every step below without looking the map up again.
  location_t lowest_macro = LINEMAPS_MACRO_LOWEST_LOCATION(this);
  if (!IS_ADHOC_LOC(caret | start | finish) && caret >= RESERVED_LOCATIONS &&
      start >= RESERVED_LOCATIONS && finish >= RESERVED_LOCATIONS &&
      caret < lowest_macro && start < lowest_macro && finish < lowest_macro) {
    // caret is non-reserved and below the macro maps, so it lies in an ordinary map.
    const line_map_ordinary *map = linemap_ordinary_map_lookup(this, caret);
    const line_map_ordinary *last = LINEMAPS_LAST_ORDINARY_MAP(this);
    location_t map_start = map->start_location;
    // A map covers locations up to the next map's start; the newest map covers them up to the
    // macro maps.
    location_t map_end = map == last ? lowest_macro : map[1].start_location;
    unsigned bits = map->m_range_bits;
    location_t mask = (1U << bits) - 1;
    location_t pure = caret & ~mask;
    // Start and finish must share the caret's map so that its range bits decode both of them.
    if (start >= map_start && start < map_end && finish >= map_start &&
        finish < map_end && pure >= map_start) {
      // Above the packed-range limit no bits are packed, so start is used as it stands.
      location_t range_start =
          start > PACKED_RANGE_LOCATION_LIMIT ? start : start - (start & mask);
      location_t range_finish = finish;
      // finish's own packed width is unpacked into its far end, as in get_range_from_loc. With 5
      // range bits, 0x1002 becomes 0x1000 + (2 << 5) = 0x1040.
      if (finish <= PACKED_RANGE_LOCATION_LIMIT) {
        location_t offset = finish & mask;
        range_finish = finish - offset + (offset << bits);
      }
      // This is the same packing test as in get_or_create_combined_loc, answered from this map.
      if (range_start == pure && range_finish >= range_start &&
          pure < PACKED_RANGE_LOCATION_LIMIT && range_finish < lowest_macro) {
        location_t column_diff = (range_finish - range_start) >> bits;
        if (column_diff < (1U << bits)) {
          num_optimized_ranges++;
          return pure | column_diff;
        }
      }
      // When the range cannot be packed, the entry is made directly, since the caret is already
      // pure and plain.
      return combine_unpacked(this, pure, {range_start, range_finish}, nullptr, 0);
    }
  }
  // In the general case the caret is made pure, and the range runs from the start of start's range
  // to the end of finish's range.
  location_t pure_loc = get_pure_location(caret);
  source_range src_range = {get_range_from_loc(start).start,
                            get_range_from_loc(finish).finish};
  return get_or_create_combined_loc(pure_loc, src_range, nullptr, 0);
}

location_t line_maps::get_pure_location(location_t loc) const {
  if (IS_ADHOC_LOC(loc))
    loc = get_location_from_adhoc_loc(this, loc);
  // Reserved and macro locations never hold packed bits.
  if (loc < RESERVED_LOCATIONS || loc >= LINEMAPS_MACRO_LOWEST_LOCATION(this))
    return loc;
  const line_map_ordinary *map = ordinary_map_of(this, loc);
  // Clearing the range bits drops the packed width: with 5 range bits, 0x1003 becomes 0x1000.
  return loc & ~((1U << map->m_range_bits) - 1);
}

bool line_maps::pure_location_p(location_t loc) const {
  if (IS_ADHOC_LOC(loc))
    return false;
  if (loc < RESERVED_LOCATIONS || loc >= LINEMAPS_MACRO_LOWEST_LOCATION(this))
    return true;
  const line_map_ordinary *map = ordinary_map_of(this, loc);
  return (loc & ((1U << map->m_range_bits) - 1)) == 0;
}

// Without a table only the reserved locations exist.
static void require_table_or_reserved(const line_maps *set, location_t loc) {
  // A null table is allowed only for NO_LOCATION and PREDEFINED_LOCATION.
  tolvar_assert(set != nullptr || loc < RESERVED_LOCATIONS);
}

source_range get_range_from_loc(const line_maps *set, location_t loc) {
  require_table_or_reserved(set, loc);
  // Without a table nothing is packed, so the range is the location itself.
  return set ? set->get_range_from_loc(loc) : source_range{loc, loc};
}

location_t get_pure_location(const line_maps *set, location_t loc) {
  require_table_or_reserved(set, loc);
  return set ? set->get_pure_location(loc) : loc;
}

bool pure_location_p(const line_maps *set, location_t loc) {
  require_table_or_reserved(set, loc);
  return set ? set->pure_location_p(loc) : true;
}

// The DWARF reader's units: registration of an image (unit headers,
// abbreviations, the map of unit address ranges) and the pc lookup.
#include <cstring>

#include "support/backtrace/backtrace_dwarf.h"

// Abbreviations.

static int abbrev_compare(const void *v1, const void *v2) {
  // Explicit comparisons are used because the difference of two 64-bit codes does not fit in an
  // int.
  const abbrev *a1 = static_cast<const abbrev *>(v1);
  const abbrev *a2 = static_cast<const abbrev *>(v2);
  return a1->code < a2->code ? -1 : a1->code > a2->code ? 1 : 0;
}

static void free_abbrevs(backtrace_state *state, abbrevs *abbrevs,
                         backtrace_fail_fn error_callback, void *data) {
  // Each attribute array is freed with the size it was allocated with, and only when it exists,
  // because entries past a failure stay zeroed.
  for (size_t i = 0; i < abbrevs->num_abbrevs; ++i)
    if (abbrevs->abbrevs[i].attrs)
      backtrace_free(state, abbrevs->abbrevs[i].attrs,
                     abbrevs->abbrevs[i].num_attrs * sizeof(attr), error_callback, data);
  if (abbrevs->abbrevs)
    backtrace_free(state, abbrevs->abbrevs, abbrevs->num_abbrevs * sizeof(abbrev),
                   error_callback, data);
  // Resetting to empty makes a second call free nothing.
  abbrevs->num_abbrevs = 0;
  abbrevs->abbrevs = nullptr;
}

// Steps over one entry's attribute and form pairs up to the pair 0, 0;
// returns their number.
static size_t skip_attr_specs(dwarf_buf *buf) {
  // Counts the pairs before the terminating pair, which is not counted. An implicit constant's
  // signed value must be consumed so the next pair is read from the right place. On underflow the
  // count so far is returned and the caller checks the flag.
  size_t count = 0;
  for (;;) {
    uint64_t name = read_uleb128(buf);
    uint64_t form = read_uleb128(buf);
    if (form == DW_FORM_implicit_const)
      read_sleb128(buf);
    if ((name == 0 && form == 0) || buf->reported_underflow)
      return count;
    ++count;
  }
}

static int read_abbrevs(backtrace_state *state, uint64_t abbrev_offset,
                        const dwarf_sections *sections, int is_bigendian,
                        backtrace_fail_fn error_callback, void *data, abbrevs *abbrevs) {
  // Starting empty means every failure path leaves nothing to free.
  abbrevs->num_abbrevs = 0;
  abbrevs->abbrevs = nullptr;
  size_t size = sections->size[DEBUG_ABBREV];
  if (abbrev_offset >= size) {
    error_callback(data, "abbrev offset out of range", 0);
    return 0;
  }
  dwarf_buf abbrev_buf;
  init_buf(&abbrev_buf, ".debug_abbrev", sections->data[DEBUG_ABBREV], abbrev_offset,
           size, is_bigendian, error_callback, data);

  // A first pass on a copy counts the abbreviations up to the 0 code so that the array can be
  // allocated exactly. The real cursor stays at the table start for the second pass.
  dwarf_buf count_buf = abbrev_buf;
  size_t num_abbrevs = 0;
  while (read_uleb128(&count_buf) != 0) {
    if (count_buf.reported_underflow)
      return 0;
    ++num_abbrevs;
    // Skips the tag, the children byte and the attribute list of each counted abbreviation.
    read_uleb128(&count_buf);
    read_byte(&count_buf);
    skip_attr_specs(&count_buf);
  }
  if (count_buf.reported_underflow)
    return 0;
  // An empty table succeeds without allocating anything.
  if (num_abbrevs == 0)
    return 1;

  abbrevs->abbrevs = static_cast<abbrev *>(
      backtrace_alloc(state, num_abbrevs * sizeof(abbrev), error_callback, data));
  if (!abbrevs->abbrevs)
    return 0;
  abbrevs->num_abbrevs = num_abbrevs;
  // Zeroing ensures that, on failure, free_abbrevs sees a null attribute array for every entry not
  // yet filled.
  memset(abbrevs->abbrevs, 0, num_abbrevs * sizeof(abbrev));

  for (size_t i = 0; i < num_abbrevs; ++i) {
    abbrev a = {};
    a.code = read_uleb128(&abbrev_buf);
    a.tag = read_uleb128(&abbrev_buf);
    a.has_children = read_byte(&abbrev_buf);
    // The attribute list is counted on a copy so that the array can be sized before the real
    // cursor reads it.
    dwarf_buf specs_buf = abbrev_buf;
    size_t num_attrs = skip_attr_specs(&specs_buf);
    if (num_attrs > 0) {
      a.attrs = static_cast<attr *>(
          backtrace_alloc(state, num_attrs * sizeof(attr), error_callback, data));
      if (!a.attrs)
        goto fail;
      a.num_attrs = num_attrs;
    }
    for (size_t j = 0;; ++j) {
      uint64_t name = read_uleb128(&abbrev_buf);
      uint64_t form = read_uleb128(&abbrev_buf);
      int64_t val = form == DW_FORM_implicit_const ? read_sleb128(&abbrev_buf) : 0;
      // The loop stops at the terminating pair, at the counted capacity, or on underflow.
      if ((name == 0 && form == 0) || j >= num_attrs || abbrev_buf.reported_underflow)
        break;
      a.attrs[j].name = name;
      a.attrs[j].form = form;
      a.attrs[j].val = val;
    }
    // The entry is stored before the underflow test, so the failure path also frees this entry's
    // attributes.
    abbrevs->abbrevs[i] = a;
    if (abbrev_buf.reported_underflow)
      goto fail;
  }
  // Sorted by code for the binary search in lookup_abbrev.
  backtrace_qsort(abbrevs->abbrevs, num_abbrevs, sizeof(abbrev), abbrev_compare);
  return 1;

fail:
  free_abbrevs(state, abbrevs, error_callback, data);
  return 0;
}

// Address ranges.

void update_pcrange(const attr *attr, const attr_val *val, pcrange *pcrange) {
  // Records only the three range attributes and ignores encodings that do not fit. The flags say
  // whether a value is still an address index, and whether high_pc is a length from low_pc (which
  // is the case when it is a plain number).
  switch (attr->name) {
  case DW_AT_low_pc:
    if (val->encoding == ATTR_VAL_ADDRESS || val->encoding == ATTR_VAL_ADDRESS_INDEX) {
      pcrange->lowpc = val->u.uint;
      pcrange->have_lowpc = 1;
      pcrange->lowpc_is_addr_index = val->encoding == ATTR_VAL_ADDRESS_INDEX;
    }
    break;
  case DW_AT_high_pc:
    if (val->encoding == ATTR_VAL_ADDRESS || val->encoding == ATTR_VAL_ADDRESS_INDEX ||
        val->encoding == ATTR_VAL_UINT) {
      pcrange->highpc = val->u.uint;
      pcrange->have_highpc = 1;
      pcrange->highpc_is_addr_index = val->encoding == ATTR_VAL_ADDRESS_INDEX;
      pcrange->highpc_is_relative = val->encoding == ATTR_VAL_UINT;
    }
    break;
  case DW_AT_ranges:
    if (val->encoding == ATTR_VAL_UINT || val->encoding == ATTR_VAL_REF_SECTION ||
        val->encoding == ATTR_VAL_RNGLISTS_INDEX) {
      pcrange->ranges = val->u.uint;
      pcrange->have_ranges = 1;
      pcrange->ranges_is_index = val->encoding == ATTR_VAL_RNGLISTS_INDEX;
    }
    break;
  }
}

static int add_low_high_range(backtrace_state *state, const dwarf_sections *sections,
                              uintptr_t base_address, int is_bigendian, unit *u,
                              const pcrange *pcrange, add_range_fn add_range, void *rdata,
                              backtrace_fail_fn error_callback, void *data, void *vec) {
  // Address indexes are resolved through the unit's addr_base before any arithmetic.
  uintptr_t lowpc = pcrange->lowpc;
  if (pcrange->lowpc_is_addr_index &&
      !resolve_addr_index(sections, u->addr_base, u->addrsize, is_bigendian, lowpc,
                          error_callback, data, &lowpc))
    return 0;
  uintptr_t highpc = pcrange->highpc;
  if (pcrange->highpc_is_addr_index &&
      !resolve_addr_index(sections, u->addr_base, u->addrsize, is_bigendian, highpc,
                          error_callback, data, &highpc))
    return 0;
  // Example: lowpc 0x1000 and a relative highpc 0x40 give 0x1040. Both bounds are then shifted by
  // the image's base_address.
  if (pcrange->highpc_is_relative)
    highpc += lowpc;
  return add_range(state, rdata, lowpc + base_address, highpc + base_address,
                   error_callback, data, vec);
}

static int add_ranges_from_ranges(backtrace_state *state, const dwarf_sections *sections,
                                  uintptr_t base_address, int is_bigendian, unit *u,
                                  uint64_t base, const pcrange *pcrange,
                                  add_range_fn add_range, void *rdata,
                                  backtrace_fail_fn error_callback, void *data,
                                  void *vec) {
  // Pre-version-5 lists are pairs of address-sized values, read until a pair of zeros.
  if (pcrange->ranges >= sections->size[DEBUG_RANGES]) {
    error_callback(data, "ranges offset out of range", 0);
    return 0;
  }
  dwarf_buf ranges_buf;
  init_buf(&ranges_buf, ".debug_ranges", sections->data[DEBUG_RANGES], pcrange->ranges,
           sections->size[DEBUG_RANGES], is_bigendian, error_callback, data);
  // Builds the all-ones value at the unit's address size, for example 0xffffffff for 4 bytes.
  // Shifting by 64 would be undefined, so 8 bytes is handled separately.
  uint64_t highest = u->addrsize >= 8
                         ? ~static_cast<uint64_t>(0)
                         : (static_cast<uint64_t>(1) << (u->addrsize * 8)) - 1;
  for (;;) {
    uint64_t low = read_address(&ranges_buf, u->addrsize);
    uint64_t high = read_address(&ranges_buf, u->addrsize);
    if (ranges_buf.reported_underflow)
      return 0;
    if (low == 0 && high == 0)
      return 1;
    // A low of all ones marks a base selection: high becomes the base for the following pairs, and
    // no range is added.
    if (low == highest)
      base = high;
    else if (!add_range(state, rdata, low + base + base_address,
                        high + base + base_address, error_callback, data, vec))
      return 0;
  }
}

static int
add_ranges_from_rnglists(backtrace_state *state, const dwarf_sections *sections,
                         uintptr_t base_address, int is_bigendian, unit *u, uint64_t base,
                         const pcrange *pcrange, add_range_fn add_range, void *rdata,
                         backtrace_fail_fn error_callback, void *data, void *vec) {
  // In version 5, DW_AT_ranges is either an offset into .debug_rnglists or an index into the
  // offset table at rnglists_base.
  size_t size = sections->size[DEBUG_RNGLISTS];
  uint64_t offset = pcrange->ranges;
  if (pcrange->ranges_is_index) {
    uint64_t width = u->is_dwarf64 ? 8 : 4;
    // The tests are ordered so that index * width is computed only after the division has shown
    // that it fits.
    if (u->rnglists_base > size || offset > (size - u->rnglists_base) / width ||
        offset * width + u->rnglists_base >= size) {
      error_callback(data, "rnglists index offset out of range", 0);
      return 0;
    }
    dwarf_buf index_buf;
    init_buf(&index_buf, ".debug_rnglists", sections->data[DEBUG_RNGLISTS],
             offset * width + u->rnglists_base, size, is_bigendian, error_callback, data);
    // Table entries are relative to rnglists_base, so the base is added to reach the list itself.
    offset = read_offset(&index_buf, u->is_dwarf64) + u->rnglists_base;
    if (index_buf.reported_underflow)
      return 0;
  }
  if (offset >= size) {
    error_callback(data, "rnglists offset out of range", 0);
    return 0;
  }
  dwarf_buf rnglists_buf;
  init_buf(&rnglists_buf, ".debug_rnglists", sections->data[DEBUG_RNGLISTS], offset, size,
           is_bigendian, error_callback, data);
  for (;;) {
    unsigned char kind = read_byte(&rnglists_buf);
    if (rnglists_buf.reported_underflow)
      return 0;
    uintptr_t low, high;
    // Base entries (kinds 1 and 5) change base and add nothing. Only the offset pairs (kind 4) are
    // relative to base; the other kinds carry addresses directly, or through .debug_addr.
    switch (kind) {
    case 0: // DW_RLE_end_of_list
      return 1;
    case 1: // DW_RLE_base_addressx
      if (!resolve_addr_index(sections, u->addr_base, u->addrsize, is_bigendian,
                              read_uleb128(&rnglists_buf), error_callback, data, &low))
        return 0;
      base = low;
      continue;
    case 2: { // DW_RLE_startx_endx
      uint64_t low_index = read_uleb128(&rnglists_buf);
      uint64_t high_index = read_uleb128(&rnglists_buf);
      if (!resolve_addr_index(sections, u->addr_base, u->addrsize, is_bigendian,
                              low_index, error_callback, data, &low) ||
          !resolve_addr_index(sections, u->addr_base, u->addrsize, is_bigendian,
                              high_index, error_callback, data, &high))
        return 0;
      break;
    }
    case 3: { // DW_RLE_startx_length
      uint64_t low_index = read_uleb128(&rnglists_buf);
      uint64_t length = read_uleb128(&rnglists_buf);
      if (!resolve_addr_index(sections, u->addr_base, u->addrsize, is_bigendian,
                              low_index, error_callback, data, &low))
        return 0;
      high = low + length;
      break;
    }
    case 4: // DW_RLE_offset_pair
      low = read_uleb128(&rnglists_buf) + base;
      high = read_uleb128(&rnglists_buf) + base;
      break;
    case 5: // DW_RLE_base_address
      base = read_address(&rnglists_buf, u->addrsize);
      continue;
    case 6: // DW_RLE_start_end
      low = read_address(&rnglists_buf, u->addrsize);
      high = read_address(&rnglists_buf, u->addrsize);
      break;
    case 7: // DW_RLE_start_length
      low = read_address(&rnglists_buf, u->addrsize);
      high = low + read_uleb128(&rnglists_buf);
      break;
    default:
      dwarf_buf_error(&rnglists_buf, "unrecognized DW_RLE value", -1);
      return 0;
    }
    // read_uleb128 and read_address return 0 on underflow, so the flag is checked before a range
    // built from such zeros is added.
    if (rnglists_buf.reported_underflow)
      return 0;
    // Each range is shifted by the image's base_address, just as in the other two range paths.
    if (!add_range(state, rdata, low + base_address, high + base_address, error_callback,
                   data, vec))
      return 0;
  }
}

int add_ranges(backtrace_state *state, const dwarf_sections *sections,
               uintptr_t base_address, int is_bigendian, unit *u, uint64_t base,
               const pcrange *pcrange, add_range_fn add_range, void *rdata,
               backtrace_fail_fn error_callback, void *data, void *vec) {
  // A low/high pair takes precedence over a range list. With neither, nothing is added and the
  // call succeeds. The unit version chooses between .debug_ranges and .debug_rnglists.
  if (pcrange->have_lowpc && pcrange->have_highpc)
    return add_low_high_range(state, sections, base_address, is_bigendian, u, pcrange,
                              add_range, rdata, error_callback, data, vec);
  if (!pcrange->have_ranges)
    return 1;
  if (u->version < 5)
    return add_ranges_from_ranges(state, sections, base_address, is_bigendian, u, base,
                                  pcrange, add_range, rdata, error_callback, data, vec);
  return add_ranges_from_rnglists(state, sections, base_address, is_bigendian, u, base,
                                  pcrange, add_range, rdata, error_callback, data, vec);
}

// The unit address map.

namespace {
// The vector's storage counted in bytes, plus the number of entries added.
struct unit_addrs_vector {
  backtrace_vector vec;
  size_t count;
};
// Pointers to separately allocated units, plus how many are held.
struct unit_vector {
  backtrace_vector vec;
  size_t count;
};
} // namespace

static int add_unit_addr(backtrace_state *state, void *rdata, uint64_t lowpc,
                         uint64_t highpc, backtrace_fail_fn error_callback, void *data,
                         void *pvec) {
  // Adapts add_range to the unit map: rdata is the unit the range belongs to, and pvec is the
  // vector being filled.
  unit_addrs_vector *vec = static_cast<unit_addrs_vector *>(pvec);
  return add_owned_range<unit_addrs, unit, &unit_addrs::u>(
      state, static_cast<unit *>(rdata), lowpc, highpc, error_callback, data, &vec->vec,
      &vec->count);
}

static int unit_addrs_compare(const void *v1, const void *v2) {
  const unit_addrs *a1 = static_cast<const unit_addrs *>(v1);
  const unit_addrs *a2 = static_cast<const unit_addrs *>(v2);
  // Ascending by low bound. At equal lows the wider range comes first, and then the lower line
  // offset, so the order is the same on every run.
  if (a1->low != a2->low)
    return a1->low < a2->low ? -1 : 1;
  if (a1->high != a2->high)
    return a1->high > a2->high ? -1 : 1;
  if (a1->u->lineoff != a2->u->lineoff)
    return a1->u->lineoff < a2->u->lineoff ? -1 : 1;
  return 0;
}

static bool is_unit_tag(uint64_t tag) {
  return tag == DW_TAG_compile_unit || tag == DW_TAG_skeleton_unit;
}

// Collects the ranges of a unit's entries into the map; `base` is the
// unit's low pc, the base of its range lists.
static int find_address_ranges(backtrace_state *state, uintptr_t base_address,
                               dwarf_buf *unit_buf, const dwarf_sections *sections,
                               int is_bigendian, dwarf_data *altlink,
                               backtrace_fail_fn error_callback, void *data, unit *u,
                               uint64_t base, unit_addrs_vector *addrs, bool *done) {
  // Reads entries in tree order. A 0 code ends the current sibling list and returns to the parent
  // level. Every entry's attributes are read, even unwanted ones, to move past them.
  while (unit_buf->left > 0 && !unit_buf->reported_underflow) {
    uint64_t code = read_uleb128(unit_buf);
    if (code == 0)
      return 1;
    const abbrev *abbrev = lookup_abbrev(&u->abbrevs, code, error_callback, data);
    if (!abbrev)
      return 0;

    // Range attributes are gathered anew for each entry.
    pcrange pcrange = {};
    attr_val name_val = {}, comp_dir_val = {};
    bool have_name = false, have_comp_dir = false;
    for (size_t i = 0; i < abbrev->num_attrs; ++i) {
      attr_val val;
      if (!read_attribute(abbrev->attrs[i].form, abbrev->attrs[i].val, unit_buf,
                          u->is_dwarf64, u->version, u->addrsize, sections, altlink,
                          &val))
        return 0;
      switch (abbrev->attrs[i].name) {
      case DW_AT_low_pc:
      case DW_AT_high_pc:
      case DW_AT_ranges:
        update_pcrange(&abbrev->attrs[i], &val, &pcrange);
        break;
      case DW_AT_stmt_list:
        // Only the unit entry sets the offset of the unit's line program.
        if (is_unit_tag(abbrev->tag) &&
            (val.encoding == ATTR_VAL_UINT || val.encoding == ATTR_VAL_REF_SECTION))
          u->lineoff = val.u.uint;
        break;
      case DW_AT_name:
        if (is_unit_tag(abbrev->tag)) {
          name_val = val;
          have_name = true;
        }
        break;
      case DW_AT_comp_dir:
        if (is_unit_tag(abbrev->tag)) {
          comp_dir_val = val;
          have_comp_dir = true;
        }
        break;
      case DW_AT_str_offsets_base:
        if (is_unit_tag(abbrev->tag) && val.encoding == ATTR_VAL_REF_SECTION)
          u->str_offsets_base = val.u.uint;
        break;
      case DW_AT_addr_base:
        if (is_unit_tag(abbrev->tag) && val.encoding == ATTR_VAL_REF_SECTION)
          u->addr_base = val.u.uint;
        break;
      case DW_AT_rnglists_base:
        if (is_unit_tag(abbrev->tag) && val.encoding == ATTR_VAL_REF_SECTION)
          u->rnglists_base = val.u.uint;
        break;
      }
    }
    // The string offsets base may follow the names that need it.
    if (have_name &&
        !resolve_string(sections, u->is_dwarf64, is_bigendian, u->str_offsets_base,
                        &name_val, error_callback, data, &u->filename))
      return 0;
    if (have_comp_dir &&
        !resolve_string(sections, u->is_dwarf64, is_bigendian, u->str_offsets_base,
                        &comp_dir_val, error_callback, data, &u->comp_dir))
      return 0;

    // The unit's low pc becomes the base for its own and its descendants' range lists. base is
    // passed down by value. If the index cannot be resolved, the old base stays and the error has
    // already gone to the callback.
    if (is_unit_tag(abbrev->tag) && pcrange.have_lowpc) {
      uintptr_t lowpc = pcrange.lowpc;
      if (!pcrange.lowpc_is_addr_index ||
          resolve_addr_index(sections, u->addr_base, u->addrsize, is_bigendian, lowpc,
                             error_callback, data, &lowpc))
        base = lowpc;
    }
    // Besides the unit itself, subprogram entries contribute ranges, attributed to the unit.
    if (is_unit_tag(abbrev->tag) || abbrev->tag == DW_TAG_subprogram) {
      if (!add_ranges(state, sections, base_address, is_bigendian, u, base, &pcrange,
                      add_unit_addr, u, error_callback, data, addrs))
        return 0;
      // A unit that names its own ranges needs none of its children's.
      if (is_unit_tag(abbrev->tag) &&
          (pcrange.have_ranges || (pcrange.have_lowpc && pcrange.have_highpc))) {
        *done = true;
        return 1;
      }
    }
    if (abbrev->has_children) {
      if (!find_address_ranges(state, base_address, unit_buf, sections, is_bigendian,
                               altlink, error_callback, data, u, base, addrs, done))
        return 0;
      // done stops the walk at every level once the unit's own ranges are recorded.
      if (*done)
        return 1;
    }
  }
  return 1;
}

static void free_units(backtrace_state *state, unit_vector *units,
                       backtrace_fail_fn error_callback, void *data) {
  // Frees each unit's abbreviations and the unit itself, then the pointer array, whose full
  // capacity is size + alc.
  unit **pu = static_cast<unit **>(units->vec.base);
  for (size_t i = 0; i < units->count; ++i) {
    free_abbrevs(state, &pu[i]->abbrevs, error_callback, data);
    backtrace_free(state, pu[i], sizeof(unit), error_callback, data);
  }
  if (units->vec.base)
    backtrace_free(state, units->vec.base, units->vec.size + units->vec.alc,
                   error_callback, data);
}

static int build_address_map(backtrace_state *state, uintptr_t base_address,
                             const dwarf_sections *sections, int is_bigendian,
                             dwarf_data *altlink, backtrace_fail_fn error_callback,
                             void *data, unit_addrs_vector *addrs, unit_vector *units) {
  // Zeroed so that the failure path can free whatever was built so far.
  memset(addrs, 0, sizeof *addrs);
  memset(units, 0, sizeof *units);
  dwarf_buf info;
  init_buf(&info, ".debug_info", sections->data[DEBUG_INFO], 0,
           sections->size[DEBUG_INFO], is_bigendian, error_callback, data);
  size_t unit_offset = 0;
  while (info.left > 0) {
    const unsigned char *unit_data_start = info.buf;
    int is_dwarf64;
    uint64_t len = read_initial_length(&info, &is_dwarf64);
    // unit_buf is limited to this unit's length, while info jumps over the whole unit at once. How
    // far the entries are parsed therefore never affects where the next unit starts.
    dwarf_buf unit_buf = info;
    unit_buf.left = len;
    if (!advance(&info, len))
      goto fail;

    int version = read_uint16(&unit_buf);
    if (version < 2 || version > 5) {
      dwarf_buf_error(&unit_buf, "unrecognized DWARF version", -1);
      goto fail;
    }
    int unit_type = version < 5 ? 0 : read_byte(&unit_buf);
    // The unit size includes the initial length field: 4 bytes, or 12 in the 64-bit format (the
    // escape plus 8). Example: a 32-bit length of 0x100 gives 0x104.
    size_t unit_size = len + (is_dwarf64 ? 12 : 4);
    // Type units add nothing to the map, but their size still advances unit_offset so that later
    // units get correct offsets.
    if (unit_type == 2 || unit_type == 6) { // type units
      unit_offset += unit_size;
      continue;
    }

    unit **pu = static_cast<unit **>(
        backtrace_vector_grow(state, sizeof(unit *), error_callback, data, &units->vec));
    if (!pu)
      goto fail;
    unit *u =
        static_cast<unit *>(backtrace_alloc(state, sizeof(unit), error_callback, data));
    if (!u) {
      // Giving back the slot just grown keeps the vector's size in line with count, which was not
      // incremented.
      units->vec.size -= sizeof(unit *);
      units->vec.alc += sizeof(unit *);
      goto fail;
    }
    memset(u, 0, sizeof *u);
    *pu = u;
    ++units->count;

    // Version 5 puts the address size before the abbreviation offset; earlier versions put it
    // after.
    int addrsize = version >= 5 ? read_byte(&unit_buf) : 0;
    uint64_t abbrev_offset = read_offset(&unit_buf, is_dwarf64);
    if (!read_abbrevs(state, abbrev_offset, sections, is_bigendian, error_callback, data,
                      &u->abbrevs))
      goto fail;
    if (version < 5)
      addrsize = read_byte(&unit_buf);
    // These unit types carry an 8-byte id before the first entry; it is skipped.
    if (unit_type == 4 || unit_type == 5) // skeleton and split units: the id
      read_uint64(&unit_buf);

    u->low_offset = unit_offset;
    unit_offset += unit_size;
    u->high_offset = unit_offset;
    // unit_data starts at the first entry, and unit_data_offset is the header's length from the
    // start of the unit.
    u->unit_data = unit_buf.buf;
    u->unit_data_len = unit_buf.left;
    u->unit_data_offset = unit_buf.buf - unit_data_start;
    u->version = version;
    u->is_dwarf64 = is_dwarf64;
    u->addrsize = addrsize;

    bool done = false;
    if (!find_address_ranges(state, base_address, &unit_buf, sections, is_bigendian,
                             altlink, error_callback, data, u, 0, addrs, &done))
      goto fail;
    if (unit_buf.reported_underflow)
      goto fail;
  }
  if (info.reported_underflow)
    goto fail;
  return 1;

fail:
  if (addrs->vec.base)
    backtrace_free(state, addrs->vec.base, addrs->vec.size + addrs->vec.alc,
                   error_callback, data);
  free_units(state, units, error_callback, data);
  return 0;
}

// The pc lookup.

// Reads a unit's line and function tables at its first lookup; false when
// its lines are unusable.
static bool read_unit_tables(backtrace_state *state, dwarf_data *ddata, unit *u,
                             backtrace_fail_fn error_callback, void *data) {
  line_header lhdr;
  line *lines = nullptr;
  size_t count = 0;
  function_addrs *function_addrs = nullptr;
  size_t function_addrs_count = 0;
  // The function table is read only when the line table was read, and the line header is freed
  // right after that use.
  bool ok = read_line_info(state, ddata, error_callback, data, u, &lhdr, &lines, &count);
  if (ok) {
    read_function_info(state, ddata, &lhdr, error_callback, data, u, &function_addrs,
                       &function_addrs_count);
    free_line_header(state, &lhdr, error_callback, data);
  }
  // A failed read is stored as LINES_UNUSABLE rather than null, so the unit is not read again and
  // later lookups can recognise it.
  line *stored = ok ? lines : LINES_UNUSABLE;
  // In threaded mode lines is stored last. A reader whose acquire load in unit_lines sees it also
  // sees the counts and the function table stored before it.
  if (!state->threaded) {
    u->lines_count = count;
    u->function_addrs = function_addrs;
    u->function_addrs_count = function_addrs_count;
    u->lines = stored;
  } else {
    __atomic_store_n(&u->lines_count, count, __ATOMIC_SEQ_CST);
    __atomic_store_n(&u->function_addrs, function_addrs, __ATOMIC_SEQ_CST);
    __atomic_store_n(&u->function_addrs_count, function_addrs_count, __ATOMIC_SEQ_CST);
    __atomic_store_n(&u->lines, stored, __ATOMIC_SEQ_CST);
  }
  return ok;
}

static line *unit_lines(backtrace_state *state, unit *u) {
  // null means the tables have not been read yet.
  return state->threaded ? __atomic_load_n(&u->lines, __ATOMIC_ACQUIRE) : u->lines;
}

// The unit's file name made absolute with its compilation directory.
static const char *unit_abs_filename(backtrace_state *state, unit *u,
                                     backtrace_fail_fn error_callback, void *data,
                                     bool *failed) {
  // The result is cached in abs_filename. A relative name is joined to comp_dir with a slash.
  // Example: "/src" and "a.c" need 4 + 3 + 2 = 9 bytes and give "/src/a.c". Absolute names are
  // used as they are, and so are names in a unit without a comp_dir.
  if (u->abs_filename)
    return u->abs_filename;
  const char *filename = u->filename;
  if (filename && filename[0] != '/' && u->comp_dir) {
    size_t dir_len = strlen(u->comp_dir);
    size_t name_len = strlen(filename);
    char *s = static_cast<char *>(
        backtrace_alloc(state, dir_len + name_len + 2, error_callback, data));
    // On allocation failure, failed is set and nothing is cached.
    if (!s) {
      *failed = true;
      return nullptr;
    }
    memcpy(s, u->comp_dir, dir_len);
    s[dir_len] = '/';
    memcpy(s + dir_len + 1, filename, name_len + 1);
    filename = s;
  }
  u->abs_filename = filename;
  return filename;
}

static int line_search(const line *lines, size_t count, uintptr_t pc,
                       const line **found) {
  // Finds the row whose pc range holds pc, meaning lines[mid].pc <= pc < lines[mid + 1].pc. It
  // reads lines[mid + 1] even when mid is count - 1, so it expects an entry at index count.
  size_t lo = 0, hi = count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (pc < lines[mid].pc)
      hi = mid;
    else if (pc >= lines[mid + 1].pc)
      lo = mid + 1;
    else {
      *found = &lines[mid];
      return 1;
    }
  }
  return 0;
}

static int dwarf_lookup_pc(backtrace_state *state, dwarf_data *ddata, uintptr_t pc,
                           backtrace_frame_fn callback, backtrace_fail_fn error_callback,
                           void *data, int *found) {
  *found = 1;
  for (;;) {
    // found = 0 tells dwarf_fileline to try the next image. An empty map and the all-ones pc,
    // which is also the sentinel's bound, never match.
    if (ddata->addrs_count == 0 || pc == static_cast<uintptr_t>(-1)) {
      *found = 0;
      return 0;
    }
    unit_addrs *entry = covering_range(ddata->addrs, ddata->addrs_count, pc);
    if (!entry) {
      *found = 0;
      return 0;
    }
    // An earlier unit covering the pc answers for one whose lines failed.
    unit *u = entry->u;
    line *lines = unit_lines(state, u);
    while (entry > ddata->addrs && pc >= entry[-1].low && pc < entry[-1].high &&
           lines == LINES_UNUSABLE) {
      --entry;
      u = entry->u;
      lines = unit_lines(state, u);
    }
    if (!lines) {
      // After a failed read the unit is marked LINES_UNUSABLE, so the next pass either steps back
      // to an earlier covering unit or reports the pc with no file. The loop therefore ends.
      if (!read_unit_tables(state, ddata, u, error_callback, data))
        continue;
      // A plain read is enough here, because this thread has just stored the value.
      lines = u->lines;
    }
    if (lines == LINES_UNUSABLE)
      return callback(data, pc, nullptr, 0, nullptr);

    const line *ln;
    if (!line_search(lines, u->lines_count, pc, &ln)) {
      bool failed = false;
      const char *filename = unit_abs_filename(state, u, error_callback, data, &failed);
      if (failed) {
        *found = 0;
        return 0;
      }
      return callback(data, pc, filename, 0, nullptr);
    }
    if (u->function_addrs_count == 0)
      return callback(data, pc, ln->filename, ln->lineno, nullptr);
    function_addrs *fentry =
        covering_range(u->function_addrs, u->function_addrs_count, pc);
    if (!fentry)
      return callback(data, pc, ln->filename, ln->lineno, nullptr);

    const char *filename = ln->filename;
    int lineno = ln->lineno;
    // A nonzero result from report_inlined_functions is returned as it is. Otherwise the outer
    // function is reported with the filename and lineno as that call leaves them.
    int ret = report_inlined_functions(pc, fentry->function, callback, data, &filename,
                                       &lineno);
    if (ret != 0)
      return ret;
    return callback(data, pc, filename, lineno, fentry->function->name);
  }
}

static int dwarf_fileline(backtrace_state *state, uintptr_t pc,
                          backtrace_frame_fn callback, backtrace_fail_fn error_callback,
                          void *data) {
  // The acquire loads pair with backtrace_list_append, so that every field of an appended image is
  // visible before it is searched.
  dwarf_data *ddata =
      state->threaded
          ? __atomic_load_n(reinterpret_cast<dwarf_data **>(&state->fileline_data),
                            __ATOMIC_ACQUIRE)
          : static_cast<dwarf_data *>(state->fileline_data);
  for (; ddata; ddata = state->threaded ? __atomic_load_n(&ddata->next, __ATOMIC_ACQUIRE)
                                        : ddata->next) {
    int found;
    int ret = dwarf_lookup_pc(state, ddata, pc, callback, error_callback, data, &found);
    if (ret != 0 || found)
      return ret;
  }
  return callback(data, pc, nullptr, 0, nullptr);
}

int backtrace_dwarf_add(backtrace_state *state, uintptr_t base_address,
                        const dwarf_sections *sections, int is_bigendian,
                        dwarf_data *fileline_altlink, backtrace_fail_fn error_callback,
                        void *data, backtrace_fileline_fn *fileline_fn,
                        dwarf_data **fileline_entry) {
  unit_addrs_vector addrs;
  unit_vector units;
  if (!build_address_map(state, base_address, sections, is_bigendian, fileline_altlink,
                         error_callback, data, &addrs, &units))
    return 0;

  // A sentinel with all-ones bounds and no unit is placed past the counted entries. Because
  // addrs.count does not include it, the sort and the compare function, which dereferences u,
  // never see it.
  unit_addrs *sentinel = static_cast<unit_addrs *>(
      backtrace_vector_grow(state, sizeof(unit_addrs), error_callback, data, &addrs.vec));
  dwarf_data *fdata = nullptr;
  if (sentinel) {
    sentinel->low = sentinel->high = ~static_cast<uint64_t>(0);
    sentinel->u = nullptr;
    // The vectors are released before the tables are handed to fdata.
    backtrace_vector_release(state, &addrs.vec, error_callback, data);
    backtrace_vector_release(state, &units.vec, error_callback, data);
    backtrace_qsort(addrs.vec.base, addrs.count, sizeof(unit_addrs), unit_addrs_compare);
    fdata = static_cast<dwarf_data *>(
        backtrace_alloc(state, sizeof(dwarf_data), error_callback, data));
  }
  if (!fdata) {
    // A failure to grow or allocate frees both the map and the units.
    if (addrs.vec.base)
      backtrace_free(state, addrs.vec.base, addrs.vec.size + addrs.vec.alc,
                     error_callback, data);
    free_units(state, &units, error_callback, data);
    return 0;
  }
  memset(fdata, 0, sizeof *fdata);
  fdata->altlink = fileline_altlink;
  fdata->base_address = base_address;
  fdata->addrs = static_cast<unit_addrs *>(addrs.vec.base);
  fdata->addrs_count = addrs.count;
  fdata->units = static_cast<unit **>(units.vec.base);
  fdata->units_count = units.count;
  // The section table is copied by value into the image's data.
  fdata->dwarf_sections = *sections;
  fdata->is_bigendian = is_bigendian;

  // Appended at the tail, so that earlier images answer first.
  backtrace_list_append(reinterpret_cast<dwarf_data **>(&state->fileline_data), fdata,
                        state->threaded);
  // fileline_entry is optional; when given, it receives the new image.
  if (fileline_entry)
    *fileline_entry = fdata;
  *fileline_fn = dwarf_fileline;
  return 1;
}

// The DWARF reader's function tables: a unit's functions with their pc
// ranges and the chains of functions inlined into them.
#include <cstring>

#include "support/backtrace/backtrace_dwarf.h"

// Declaration references (abstract origins and out-of-line declarations)
// may chain; a chain longer than this is taken for a loop.
static const int max_reference_depth = 64;

static const char *read_referenced_name(dwarf_data *ddata, unit *u, uint64_t offset,
                                        backtrace_fail_fn error_callback, void *data,
                                        int depth);

// Binary search over units sorted by info-section offset, each owning the half-open span
// [low_offset, high_offset); it returns null when the offset falls in no unit.
static unit *units_search(unit **units, size_t count, uint64_t offset) {
  size_t lo = 0, hi = count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    unit *u = units[mid];
    if (offset < u->low_offset)
      hi = mid;
    else if (offset >= u->high_offset)
      lo = mid + 1;
    else
      return u;
  }
  return nullptr;
}

static const char *read_referenced_name_from_attr(dwarf_data *ddata, unit *u,
                                                  const attr *attr, const attr_val *val,
                                                  backtrace_fail_fn error_callback,
                                                  void *data, int depth) {
  // Only these two kinds of reference lead to a name.
  if (attr->name != DW_AT_abstract_origin && attr->name != DW_AT_specification)
    return nullptr;
  // A type-signature reference names no entry in these units and is not followed.
  if (attr->form == DW_FORM_ref_sig8)
    return nullptr;
  switch (val->encoding) {
  // A section-wide offset: the owning unit is found first, and the offset is made relative to that
  // unit's start.
  case ATTR_VAL_REF_INFO: {
    unit *target = units_search(ddata->units, ddata->units_count, val->u.uint);
    if (!target)
      return nullptr;
    return read_referenced_name(ddata, target, val->u.uint - target->low_offset,
                                error_callback, data, depth);
  }
  // Already relative to the current unit's start.
  case ATTR_VAL_REF_UNIT:
    return read_referenced_name(ddata, u, val->u.uint, error_callback, data, depth);
  // An offset into the alternate file's info section, searched among that file's units.
  case ATTR_VAL_REF_ALT_INFO: {
    dwarf_data *alt = ddata->altlink;
    if (!alt)
      return nullptr;
    unit *target = units_search(alt->units, alt->units_count, val->u.uint);
    if (!target)
      return nullptr;
    return read_referenced_name(alt, target, val->u.uint - target->low_offset,
                                error_callback, data, depth);
  }
  default:
    return nullptr;
  }
}

static const char *read_referenced_name(dwarf_data *ddata, unit *u, uint64_t offset,
                                        backtrace_fail_fn error_callback, void *data,
                                        int depth) {
  // offset counts from the unit's start, while unit_data begins unit_data_offset bytes later, past
  // the header. With unit_data_offset 11 and unit_data_len 100, offsets 11 to 110 are accepted and
  // map to 0 to 99.
  if (offset < u->unit_data_offset || offset - u->unit_data_offset >= u->unit_data_len) {
    error_callback(data, "abstract origin or specification out of range", 0);
    return nullptr;
  }
  offset -= u->unit_data_offset;
  dwarf_buf unit_buf;
  init_buf(&unit_buf, ".debug_info", u->unit_data, offset, u->unit_data_len,
           ddata->is_bigendian, error_callback, data);
  unit_buf.start = ddata->dwarf_sections.data[DEBUG_INFO];
  uint64_t code = read_uleb128(&unit_buf);
  // Code 0 is a null entry and names nothing; depth counts the specification links already
  // followed in this chain.
  if (code == 0 || depth >= max_reference_depth) {
    dwarf_buf_error(&unit_buf, "invalid abstract origin or specification", 0);
    return nullptr;
  }
  const abbrev *abbrev = lookup_abbrev(&u->abbrevs, code, error_callback, data);
  if (!abbrev)
    return nullptr;

  const char *ret = nullptr;
  // Every attribute is read even when ignored, so that the cursor lands on the next one in the
  // abbreviation's order.
  for (size_t i = 0; i < abbrev->num_attrs; ++i) {
    attr_val val;
    if (!read_attribute(abbrev->attrs[i].form, abbrev->attrs[i].val, &unit_buf,
                        u->is_dwarf64, u->version, u->addrsize, &ddata->dwarf_sections,
                        ddata->altlink, &val))
      return nullptr;
    switch (abbrev->attrs[i].name) {
    case DW_AT_name: {
      // A plain name is kept only if nothing earlier supplied one; a later specification still
      // replaces it.
      if (ret)
        break;
      const char *s = nullptr;
      if (!resolve_string(&ddata->dwarf_sections, u->is_dwarf64, ddata->is_bigendian,
                          u->str_offsets_base, &val, error_callback, data, &s))
        return nullptr;
      if (s)
        ret = s;
      break;
    }
    case DW_AT_linkage_name:
    case DW_AT_MIPS_linkage_name: {
      const char *s = nullptr;
      if (!resolve_string(&ddata->dwarf_sections, u->is_dwarf64, ddata->is_bigendian,
                          u->str_offsets_base, &val, error_callback, data, &s))
        return nullptr;
      // A linkage name wins outright and ends the scan.
      if (s)
        return s;
      break;
    }
    // Only specification links are followed here, one level deeper; an abstract origin inside the
    // referenced entry is read and ignored.
    case DW_AT_specification: {
      const char *name = read_referenced_name_from_attr(ddata, u, &abbrev->attrs[i], &val,
                                                        error_callback, data, depth + 1);
      if (name)
        ret = name;
      break;
    }
    }
  }
  return ret;
}

// Matches add_range_fn: rdata is the function that owns the range, and pvec is its
// function_vector.
static int add_function_range(backtrace_state *state, void *rdata, uint64_t lowpc,
                              uint64_t highpc, backtrace_fail_fn error_callback,
                              void *data, void *pvec) {
  function_vector *vec = static_cast<function_vector *>(pvec);
  return add_owned_range<function_addrs, function, &function_addrs::function>(
      state, static_cast<function *>(rdata), lowpc, highpc, error_callback, data,
      &vec->vec, &vec->count);
}

// Orders ranges by start ascending and then by end descending, so the widest of those sharing a
// start comes first. covering_range walks such a group backward from its last entry, so it meets
// the narrowest covering range first. Equal ranges fall back to comparing function names.
static int function_addrs_compare(const void *v1, const void *v2) {
  const function_addrs *a1 = static_cast<const function_addrs *>(v1);
  const function_addrs *a2 = static_cast<const function_addrs *>(v2);
  if (a1->low != a2->low)
    return a1->low < a2->low ? -1 : 1;
  if (a1->high != a2->high)
    return a1->high > a2->high ? -1 : 1;
  return strcmp(a1->function->name, a2->function->name);
}

// Ends a table with its sentinel, gives back its spare space and sorts it.
static int finish_function_table(backtrace_state *state, function_vector *vec,
                                 backtrace_fail_fn error_callback, void *data,
                                 bool release) {
  // The sentinel is appended without being counted, so the sort below leaves it last with low and
  // high all ones, as covering_range needs when it reads the entry after a candidate.
  function_addrs *sentinel = static_cast<function_addrs *>(backtrace_vector_grow(
      state, sizeof(function_addrs), error_callback, data, &vec->vec));
  if (!sentinel)
    return 0;
  sentinel->low = sentinel->high = ~static_cast<uint64_t>(0);
  sentinel->function = nullptr;
  // The release comes after the sentinel is written, so the sentinel's space is kept. The shared
  // unthreaded block skips the release to keep its spare space for the next unit.
  if (release)
    backtrace_vector_release(state, &vec->vec, error_callback, data);
  backtrace_qsort(vec->vec.base, vec->count, sizeof(function_addrs),
                  function_addrs_compare);
  return 1;
}

static bool is_unit_tag(uint64_t tag) {
  return tag == DW_TAG_compile_unit || tag == DW_TAG_skeleton_unit;
}

static int read_function_entry(backtrace_state *state, dwarf_data *ddata, unit *u,
                               uint64_t base, dwarf_buf *unit_buf,
                               const line_header *lhdr, backtrace_fail_fn error_callback,
                               void *data, function_vector *vec_function,
                               function_vector *vec_inlined) {
  const dwarf_sections *sections = &ddata->dwarf_sections;
  // Reads one sibling list, ending at a null entry, at the end of the data or after an underflow;
  // each entry with children recurses for them.
  while (unit_buf->left > 0 && !unit_buf->reported_underflow) {
    uint64_t code = read_uleb128(unit_buf);
    if (code == 0)
      return 1;
    const abbrev *abbrev = lookup_abbrev(&u->abbrevs, code, error_callback, data);
    if (!abbrev)
      return 0;

    // Only these tags become function records; every other entry is only walked for its children.
    bool is_function = abbrev->tag == DW_TAG_subprogram ||
                       abbrev->tag == DW_TAG_entry_point ||
                       abbrev->tag == DW_TAG_inlined_subroutine;
    // Inlined calls go to the enclosing function's inline table, and other functions go to the
    // flat table.
    function_vector *vec =
        abbrev->tag == DW_TAG_inlined_subroutine ? vec_inlined : vec_function;
    function *fn = nullptr;
    if (is_function) {
      fn = static_cast<function *>(
          backtrace_alloc(state, sizeof(function), error_callback, data));
      if (!fn)
        return 0;
      // Zeroed so that a missing name, call file or call line reads as null or 0.
      memset(fn, 0, sizeof *fn);
    }

    pcrange pcrange = {};
    bool have_linkage_name = false;
    for (size_t i = 0; i < abbrev->num_attrs; ++i) {
      const attr *a = &abbrev->attrs[i];
      attr_val val;
      if (!read_attribute(a->form, a->val, unit_buf, u->is_dwarf64, u->version,
                          u->addrsize, sections, ddata->altlink, &val))
        return 0;

      // The unit's low pc is the base of the range lists below it.
      if (is_unit_tag(abbrev->tag) && a->name == DW_AT_low_pc) {
        // Updating base makes the unit's low pc the base for its children and for later siblings
        // at this level, since base is passed down by value.
        if (val.encoding == ATTR_VAL_ADDRESS) {
          base = val.u.uint;
        } else if (val.encoding == ATTR_VAL_ADDRESS_INDEX) {
          uintptr_t address;
          if (!resolve_addr_index(sections, u->addr_base, u->addrsize,
                                  ddata->is_bigendian, val.u.uint, error_callback, data,
                                  &address))
            return 0;
          base = address;
        }
      }
      // Non-function entries still have every attribute read, so the cursor advances.
      if (!is_function)
        continue;
      switch (a->name) {
      case DW_AT_call_file:
        if (val.encoding == ATTR_VAL_UINT) {
          // The call file indexes the line header's file table; an index past its end fails the
          // whole unit.
          if (val.u.uint >= lhdr->filenames_count) {
            dwarf_buf_error(unit_buf, "invalid file number in DW_AT_call_file attribute",
                            0);
            return 0;
          }
          fn->caller_filename = lhdr->filenames[val.u.uint];
        }
        break;
      case DW_AT_call_line:
        if (val.encoding == ATTR_VAL_UINT)
          fn->caller_lineno = static_cast<int>(val.u.uint);
        break;
      case DW_AT_abstract_origin:
      case DW_AT_specification: {
        // Once a linkage name is seen, later abstract origins or specifications leave it alone; a
        // name taken from one of them earlier is replaced by a later linkage name.
        if (have_linkage_name)
          break;
        const char *name =
            read_referenced_name_from_attr(ddata, u, a, &val, error_callback, data, 0);
        if (name)
          fn->name = name;
        break;
      }
      case DW_AT_name: {
        // A plain name yields to any name already set, such as one taken from an earlier abstract
        // origin.
        if (fn->name)
          break;
        const char *s = nullptr;
        if (!resolve_string(sections, u->is_dwarf64, ddata->is_bigendian,
                            u->str_offsets_base, &val, error_callback, data, &s))
          return 0;
        if (s)
          fn->name = s;
        break;
      }
      case DW_AT_linkage_name:
      case DW_AT_MIPS_linkage_name: {
        const char *s = nullptr;
        if (!resolve_string(sections, u->is_dwarf64, ddata->is_bigendian,
                            u->str_offsets_base, &val, error_callback, data, &s))
          return 0;
        if (s) {
          fn->name = s;
          have_linkage_name = true;
        }
        break;
      }
      case DW_AT_low_pc:
      case DW_AT_high_pc:
      case DW_AT_ranges:
        update_pcrange(a, &val, &pcrange);
        break;
      }
    }

    if (is_function) {
      // An entry with no name, or with neither a ranges list nor both low and high pc, is dropped
      // and treated as a non-function, so its children land in the enclosing vectors.
      if (!fn->name ||
          !(pcrange.have_ranges || (pcrange.have_lowpc && pcrange.have_highpc))) {
        backtrace_free(state, fn, sizeof(function), error_callback, data);
        is_function = false;
      } else if (!add_ranges(state, sections, ddata->base_address, ddata->is_bigendian, u,
                             base, &pcrange, add_function_range, fn, error_callback, data,
                             vec)) {
        return 0;
      }
    }

    // Children of a non-function entry, such as a lexical block, share the current vectors, so
    // inlined calls inside it still join the enclosing function's inline table.
    if (abbrev->has_children) {
      if (!is_function) {
        if (!read_function_entry(state, ddata, u, base, unit_buf, lhdr, error_callback,
                                 data, vec_function, vec_inlined))
          return 0;
      } else {
        // A function's inlined calls are collected in a fresh vector that becomes this function's
        // own table, while nested subprograms still join the flat table.
        function_vector fvec = {};
        if (!read_function_entry(state, ddata, u, base, unit_buf, lhdr, error_callback,
                                 data, vec_function, &fvec))
          return 0;
        // With no inlined calls nothing was allocated, and the function keeps its zeroed, empty
        // table.
        if (fvec.count > 0) {
          if (!finish_function_table(state, &fvec, error_callback, data, true))
            return 0;
          fn->function_addrs = static_cast<function_addrs *>(fvec.vec.base);
          fn->function_addrs_count = fvec.count;
        }
      }
    }
  }
  return 1;
}

void read_function_info(backtrace_state *state, dwarf_data *ddata,
                        const line_header *lhdr, backtrace_fail_fn error_callback,
                        void *data, unit *u, function_addrs **ret_addrs,
                        size_t *ret_addrs_count) {
  // Unthreaded, all units' tables share one growing block.
  function_vector local = {};
  // Threaded, each unit gets a fresh vector whose table is released to its exact size.
  function_vector *vec = state->threaded ? &local : &ddata->fvec;
  dwarf_buf unit_buf;
  init_buf(&unit_buf, ".debug_info", u->unit_data, 0, u->unit_data_len,
           ddata->is_bigendian, error_callback, data);
  unit_buf.start = ddata->dwarf_sections.data[DEBUG_INFO];

  bool ok = true;
  while (unit_buf.left > 0 && ok) {
    // Top-level entries start with base 0 until the unit entry supplies its low pc. The flat and
    // inline vectors are the same here, so top-level inlined calls join the flat table.
    ok = read_function_entry(state, ddata, u, 0, &unit_buf, lhdr, error_callback, data,
                             vec, vec);
    if (unit_buf.reported_underflow)
      ok = false;
  }
  if (ok && vec->count > 0)
    ok = finish_function_table(state, vec, error_callback, data, state->threaded);
  // *ret_addrs and *ret_addrs_count are left unchanged when the table fails or comes out empty.
  if (!ok || vec->count == 0) {
    // What was collected is dropped; the shared block is reused.
    vec->vec.alc += vec->vec.size;
    // With size 96 and alc 32, the vector ends with alc 128 and size 0 over the same base.
    vec->vec.size = 0;
    vec->count = 0;
    return;
  }
  *ret_addrs_count = vec->count;
  // Unthreaded, finish hands back the table with its sentinel and moves the shared base past it,
  // so the next unit's table is written right after it.
  if (state->threaded)
    *ret_addrs = static_cast<function_addrs *>(vec->vec.base);
  else
    *ret_addrs = static_cast<function_addrs *>(
        backtrace_vector_finish(state, &vec->vec, error_callback, data));
  // The count is reset so the shared vector starts the next unit empty.
  vec->count = 0;
}

int report_inlined_functions(uintptr_t pc, function *fn, backtrace_frame_fn callback,
                             void *data, const char **filename, int *lineno) {
  // A pc of all ones equals the sentinel's start and is never looked up.
  if (fn->function_addrs_count == 0 || pc + 1 == 0)
    return 0;
  function_addrs *entry =
      covering_range(fn->function_addrs, fn->function_addrs_count, pc);
  if (!entry)
    return 0;
  function *inlined = entry->function;
  // The innermost call first, with the pc's own line.
  int ret = report_inlined_functions(pc, inlined, callback, data, filename, lineno);
  if (ret != 0)
    return ret;
  // Each level reports the location handed up from the deeper level, then hands its own call site
  // outward. If f inlines g and g inlines h, h gets the pc's own line and g gets the line where h
  // was called; the line where g was called is left in *filename and *lineno for f.
  ret = callback(data, pc, *filename, *lineno, inlined->name);
  if (ret != 0)
    return ret;
  *filename = inlined->caller_filename;
  *lineno = inlined->caller_lineno;
  return 0;
}

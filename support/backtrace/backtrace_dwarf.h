// The DWARF reader's records, shared by its cursor, unit, line-table and
// function-table files.
#ifndef SUPPORT_BACKTRACE_DWARF_H
#define SUPPORT_BACKTRACE_DWARF_H

#include "support/backtrace/backtrace_internal.h"

// The one object through which every byte is read.
struct dwarf_buf {
  const char *name;
  const unsigned char *start;
  const unsigned char *buf;
  size_t left;
  int is_bigendian;
  backtrace_fail_fn error_callback;
  void *data;
  int reported_underflow;
};

// A cursor over [start + offset, start + size).
void init_buf(dwarf_buf *buf, const char *name, const unsigned char *start, size_t offset,
              size_t size, int is_bigendian, backtrace_fail_fn error_callback,
              void *data);
void dwarf_buf_error(dwarf_buf *buf, const char *msg, int errnum);
int advance(dwarf_buf *buf, size_t count);
const char *read_string(dwarf_buf *buf);
unsigned char read_byte(dwarf_buf *buf);
signed char read_sbyte(dwarf_buf *buf);
uint16_t read_uint16(dwarf_buf *buf);
uint32_t read_uint24(dwarf_buf *buf);
uint32_t read_uint32(dwarf_buf *buf);
uint64_t read_uint64(dwarf_buf *buf);
uint64_t read_offset(dwarf_buf *buf, int is_dwarf64);
uint64_t read_address(dwarf_buf *buf, int addrsize);
uint64_t read_uleb128(dwarf_buf *buf);
int64_t read_sleb128(dwarf_buf *buf);
// The length of a unit or table; sets *is_dwarf64 for the 64-bit format.
uint64_t read_initial_length(dwarf_buf *buf, int *is_dwarf64);

enum attr_val_encoding {
  ATTR_VAL_NONE,
  ATTR_VAL_ADDRESS,
  ATTR_VAL_ADDRESS_INDEX,
  ATTR_VAL_UINT,
  ATTR_VAL_SINT,
  ATTR_VAL_STRING,
  ATTR_VAL_STRING_INDEX,
  ATTR_VAL_REF_UNIT,
  ATTR_VAL_REF_INFO,
  ATTR_VAL_REF_ALT_INFO,
  ATTR_VAL_REF_SECTION,
  ATTR_VAL_REF_TYPE,
  ATTR_VAL_RNGLISTS_INDEX,
  ATTR_VAL_BLOCK,
  ATTR_VAL_EXPR,
};

struct attr_val {
  attr_val_encoding encoding;
  union {
    uint64_t uint;
    int64_t sint;
    const char *string;
  } u;
};

struct attr {
  uint64_t name;
  uint64_t form;
  int64_t val; // the DW_FORM_implicit_const value
};

struct abbrev {
  uint64_t code;
  uint64_t tag;
  int has_children;
  size_t num_attrs;
  attr *attrs;
};

struct abbrevs {
  size_t num_abbrevs;
  abbrev *abbrevs;
};

struct line {
  uintptr_t pc;
  const char *filename;
  int lineno;
  int idx;
};

struct function;

struct function_addrs {
  uint64_t low;
  uint64_t high;
  function *function;
};

struct function {
  const char *name;
  const char *caller_filename;
  int caller_lineno;
  function_addrs *function_addrs;
  size_t function_addrs_count;
};

struct function_vector {
  backtrace_vector vec;
  size_t count;
};

struct unit {
  const unsigned char *unit_data;
  size_t unit_data_len;
  size_t unit_data_offset; // of the data from the unit's start
  size_t low_offset;       // in the info section
  size_t high_offset;
  int version;
  int is_dwarf64;
  int addrsize;
  uint64_t lineoff;
  uint64_t str_offsets_base;
  uint64_t addr_base;
  uint64_t rnglists_base;
  const char *filename;
  const char *comp_dir;
  const char *abs_filename;
  abbrevs abbrevs;
  line *lines; // null: not read; all ones: read and unusable
  size_t lines_count;
  function_addrs *function_addrs;
  size_t function_addrs_count;
};

struct unit_addrs {
  uint64_t low;
  uint64_t high;
  unit *u;
};

struct dwarf_data {
  dwarf_data *next;
  dwarf_data *altlink;
  uintptr_t base_address;
  unit_addrs *addrs;
  size_t addrs_count;
  unit **units;
  size_t units_count;
  dwarf_sections dwarf_sections;
  int is_bigendian;
  function_vector fvec;
};

// The file table of a unit's line program.
struct line_header {
  int version;
  int addrsize;
  unsigned int min_insn_len;
  unsigned int max_ops_per_insn;
  int line_base;
  unsigned int line_range;
  unsigned int opcode_base;
  const unsigned char *opcode_lengths;
  size_t dirs_count;
  const char **dirs;
  size_t filenames_count;
  const char **filenames;
};

#define LINES_UNUSABLE (reinterpret_cast<line *>(static_cast<uintptr_t>(-1)))

int read_attribute(uint64_t form, int64_t implicit_val, dwarf_buf *buf, int is_dwarf64,
                   int version, int addrsize, const dwarf_sections *sections,
                   dwarf_data *altlink, attr_val *val);
int resolve_string(const dwarf_sections *sections, int is_dwarf64, int is_bigendian,
                   uint64_t str_offsets_base, const attr_val *val,
                   backtrace_fail_fn error_callback, void *data, const char **string);
int resolve_addr_index(const dwarf_sections *sections, uint64_t addr_base, int addrsize,
                       int is_bigendian, uint64_t addr_index,
                       backtrace_fail_fn error_callback, void *data, uintptr_t *address);
const abbrev *lookup_abbrev(const abbrevs *abbrevs, uint64_t code,
                            backtrace_fail_fn error_callback, void *data);

// The pc ranges collected from one entry's attributes.
struct pcrange {
  uint64_t lowpc;
  int have_lowpc;
  int lowpc_is_addr_index;
  uint64_t highpc;
  int have_highpc;
  int highpc_is_relative;
  int highpc_is_addr_index;
  uint64_t ranges;
  int have_ranges;
  int ranges_is_index;
};
void update_pcrange(const attr *attr, const attr_val *val, pcrange *pcrange);
typedef int (*add_range_fn)(backtrace_state *state, void *rdata, uint64_t lowpc,
                            uint64_t highpc, backtrace_fail_fn error_callback, void *data,
                            void *vec);
int add_ranges(backtrace_state *state, const dwarf_sections *sections,
               uintptr_t base_address, int is_bigendian, unit *u, uint64_t base,
               const pcrange *pcrange, add_range_fn add_range, void *rdata,
               backtrace_fail_fn error_callback, void *data, void *vec);
// Finds the entry covering pc among `count` sorted ranges followed by a
// sentinel: of the entries starting where the match starts (the last ones
// starting exactly at pc win), the last one whose end lies above pc.
template <typename T> T *covering_range(T *entries, size_t count, uintptr_t pc) {
  size_t lo = 0, hi = count;
  T *match = nullptr;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    T *entry = &entries[mid];
    if (pc < entry->low)
      hi = mid;
    else if (pc > entry[1].low)
      lo = mid + 1;
    else {
      match = entry;
      break;
    }
  }
  if (!match)
    return nullptr;
  while (match + 1 < entries + count && match[1].low == pc)
    ++match;
  uint64_t low = match->low;
  for (;;) {
    if (pc < match->high)
      return match;
    if (match == entries || match[-1].low != low)
      return nullptr;
    --match;
  }
}

// Appends a range of `owner` to a vector of T (unit_addrs or
// function_addrs), merging it into the last range of the same owner when it
// starts where that one ends (or one byte later).
template <typename T, typename O, O *T::*owner_field>
int add_owned_range(backtrace_state *state, O *owner, uint64_t lowpc, uint64_t highpc,
                    backtrace_fail_fn error_callback, void *data, backtrace_vector *vec,
                    size_t *count) {
  if (*count > 0) {
    T *last = static_cast<T *>(vec->base) + (*count - 1);
    if ((lowpc == last->high || lowpc == last->high + 1) && owner == last->*owner_field) {
      if (highpc > last->high)
        last->high = highpc;
      return 1;
    }
  }
  T *p = static_cast<T *>(
      backtrace_vector_grow(state, sizeof(T), error_callback, data, vec));
  if (!p)
    return 0;
  p->low = lowpc;
  p->high = highpc;
  p->*owner_field = owner;
  ++*count;
  return 1;
}

// Reads a unit's line table; fills hdr for the function table.
int read_line_info(backtrace_state *state, dwarf_data *ddata,
                   backtrace_fail_fn error_callback, void *data, unit *u,
                   line_header *hdr, line **lines, size_t *lines_count);
void free_line_header(backtrace_state *state, line_header *hdr,
                      backtrace_fail_fn error_callback, void *data);
// Reads a unit's function table; on failure the unit has none.
void read_function_info(backtrace_state *state, dwarf_data *ddata,
                        const line_header *lhdr, backtrace_fail_fn error_callback,
                        void *data, unit *u, function_addrs **ret_addrs,
                        size_t *ret_addrs_count);
int report_inlined_functions(uintptr_t pc, function *function,
                             backtrace_frame_fn callback, void *data,
                             const char **filename, int *lineno);

// Attribute, tag and form codes of the DWARF standard.
enum {
  DW_TAG_entry_point = 0x03,
  DW_TAG_compile_unit = 0x11,
  DW_TAG_inlined_subroutine = 0x1d,
  DW_TAG_subprogram = 0x2e,
  DW_TAG_skeleton_unit = 0x4a,
  DW_AT_name = 0x03,
  DW_AT_stmt_list = 0x10,
  DW_AT_low_pc = 0x11,
  DW_AT_high_pc = 0x12,
  DW_AT_comp_dir = 0x1b,
  DW_AT_abstract_origin = 0x31,
  DW_AT_specification = 0x47,
  DW_AT_ranges = 0x55,
  DW_AT_call_file = 0x58,
  DW_AT_call_line = 0x59,
  DW_AT_linkage_name = 0x6e,
  DW_AT_str_offsets_base = 0x72,
  DW_AT_addr_base = 0x73,
  DW_AT_rnglists_base = 0x74,
  DW_AT_MIPS_linkage_name = 0x2007,
  DW_FORM_implicit_const = 0x21,
  DW_FORM_ref_sig8 = 0x20,
};

#endif

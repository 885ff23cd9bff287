// The DWARF reader's cursor: bounded reads of fixed-size and LEB128
// values, strings, and attribute values in every form.
#include <cstdio>
#include <cstring>

#include "support/backtrace/backtrace_dwarf.h"

// Points the cursor at start + offset with size - offset bytes left, so callers must pass an
// offset no larger than size. start is kept so that errors can report the position as an offset
// from the start of the section. The underflow flag starts clear.
void init_buf(dwarf_buf *buf, const char *name, const unsigned char *start, size_t offset,
              size_t size, int is_bigendian, backtrace_fail_fn error_callback,
              void *data) {
  buf->name = name;
  buf->start = start;
  buf->buf = start + offset;
  buf->left = size - offset;
  buf->is_bigendian = is_bigendian;
  buf->error_callback = error_callback;
  buf->data = data;
  buf->reported_underflow = 0;
}

// Formats the message with the section name and the current position measured from start, then
// hands it to the error callback. snprintf cuts the text at 200 bytes.
void dwarf_buf_error(dwarf_buf *buf, const char *msg, int errnum) {
  char b[200];
  snprintf(b, sizeof b, "%s in %s at %d", msg, buf->name,
           static_cast<int>(buf->buf - buf->start));
  buf->error_callback(buf->data, b, errnum);
}

// Answers whether count more bytes remain. A shortage is reported only once per cursor, and
// reported_underflow stays set. Callers can therefore run a series of reads and check the flag
// once at the end.
static int require(dwarf_buf *buf, size_t count) {
  if (buf->left >= count)
    return 1;
  if (!buf->reported_underflow) {
    dwarf_buf_error(buf, "DWARF underflow", 0);
    buf->reported_underflow = 1;
  }
  return 0;
}

// The cursor moves only when all count bytes are available. After a failed call the position and
// remaining length are unchanged.
int advance(dwarf_buf *buf, size_t count) {
  if (!require(buf, count))
    return 0;
  buf->buf += count;
  buf->left -= count;
  return 1;
}

// The result points into the buffer itself and is not a copy. The cursor is stepped past the
// terminating NUL.
const char *read_string(dwarf_buf *buf) {
  const char *p = reinterpret_cast<const char *>(buf->buf);
  const void *nul = buf->left ? memchr(p, '\0', buf->left) : nullptr;
  // With no NUL in the remaining bytes (including an empty buffer), asking for left + 1 bytes
  // cannot succeed, so the underflow is reported and the caller gets nullptr.
  if (!nul) {
    advance(buf, buf->left + 1);
    return nullptr;
  }
  advance(buf, static_cast<const char *>(nul) - p + 1);
  return p;
}

// An unsigned value of `count` bytes in the cursor's byte order.
static uint64_t read_fixed(dwarf_buf *buf, size_t count) {
  // p is taken before advance because advance moves buf.
  const unsigned char *p = buf->buf;
  if (!advance(buf, count))
    return 0;
  // Builds the value most significant byte first. Big-endian data is taken in order; little-endian
  // data is taken from the last byte back. Example: little-endian bytes 34 12 with count 2 read
  // index 1 and then index 0, giving 0x1234.
  uint64_t value = 0;
  for (size_t i = 0; i < count; i++) {
    size_t at = buf->is_bigendian ? i : count - 1 - i;
    value = (value << 8) | p[at];
  }
  return value;
}

// Each fixed-size reader narrows read_fixed's result to its own width. On underflow each returns
// 0.
unsigned char read_byte(dwarf_buf *buf) { return read_fixed(buf, 1); }
signed char read_sbyte(dwarf_buf *buf) {
  return static_cast<signed char>(read_fixed(buf, 1));
}
uint16_t read_uint16(dwarf_buf *buf) { return read_fixed(buf, 2); }
uint32_t read_uint24(dwarf_buf *buf) { return read_fixed(buf, 3); }
uint32_t read_uint32(dwarf_buf *buf) { return read_fixed(buf, 4); }
uint64_t read_uint64(dwarf_buf *buf) { return read_fixed(buf, 8); }

// 8 bytes in the 64-bit format, 4 bytes otherwise.
uint64_t read_offset(dwarf_buf *buf, int is_dwarf64) {
  return is_dwarf64 ? read_uint64(buf) : read_uint32(buf);
}

// Only widths of 1, 2, 4 and 8 bytes are read. Any other size is reported and yields 0 without
// moving the cursor.
uint64_t read_address(dwarf_buf *buf, int addrsize) {
  switch (addrsize) {
  case 1:
  case 2:
  case 4:
  case 8:
    return read_fixed(buf, addrsize);
  default:
    dwarf_buf_error(buf, "unrecognized address size", 0);
    return 0;
  }
}

// The bits of one LEB128 value; *last the final byte, *shift the bits read.
static uint64_t read_leb128(dwarf_buf *buf, const char *overflow_msg, unsigned char *last,
                            uint64_t *shift) {
  // Each byte adds its low 7 bits at the current shift, and a set high bit means another byte
  // follows. Example: E5 8E 26 gives 0x65 + (0x0E << 7) + (0x26 << 14) = 624485, with shift ending
  // at 21.
  uint64_t ret = 0;
  int overflow = 0;
  unsigned char b;
  *shift = 0;
  do {
    const unsigned char *p = buf->buf;
    // On underflow, last is 0 and the result is 0, so read_sleb128 does no sign extension.
    if (!advance(buf, 1)) {
      *last = 0;
      return 0;
    }
    b = *p;
    // Shifting a uint64_t by 64 or more is undefined. Later bytes are still consumed but their
    // bits are dropped, and the overflow is reported once.
    if (*shift < 64)
      ret |= static_cast<uint64_t>(b & 0x7f) << *shift;
    else if (!overflow) {
      dwarf_buf_error(buf, overflow_msg, 0);
      overflow = 1;
    }
    *shift += 7;
  } while (b & 0x80);
  *last = b;
  return ret;
}

uint64_t read_uleb128(dwarf_buf *buf) {
  unsigned char last;
  uint64_t shift;
  return read_leb128(buf, "LEB128 overflows uint64_t", &last, &shift);
}

// The sign is bit 0x40 of the final byte. When it is set, all bits from shift upward are filled
// with ones. Example: the single byte 7F gives 0x7f with shift 7, which extends to -1.
int64_t read_sleb128(dwarf_buf *buf) {
  unsigned char last;
  uint64_t shift;
  uint64_t val = read_leb128(buf, "signed LEB128 overflows uint64_t", &last, &shift);
  if ((last & 0x40) != 0 && shift < 64)
    val |= ~static_cast<uint64_t>(0) << shift;
  return static_cast<int64_t>(val);
}

// A 32-bit length of 0xffffffff escapes to a 64-bit length that follows it and marks the unit as
// 64-bit format. Any other 32-bit value is returned as the length.
uint64_t read_initial_length(dwarf_buf *buf, int *is_dwarf64) {
  uint64_t len = read_uint32(buf);
  *is_dwarf64 = 0;
  if (len == 0xffffffff) {
    len = read_uint64(buf);
    *is_dwarf64 = 1;
  }
  return len;
}

// A string at `offset` of a string section, which must end inside it.
static int section_string(const dwarf_sections *sections, int section, uint64_t offset,
                          const char **string) {
  // The offset must lie inside the section, and a NUL must occur before the section ends, so the
  // returned pointer (into the section data) always ends inside the section. In an empty section
  // every offset fails.
  size_t size = sections->size[section];
  if (offset >= size)
    return 0;
  const char *p = reinterpret_cast<const char *>(sections->data[section]) + offset;
  if (!memchr(p, '\0', size - offset))
    return 0;
  *string = p;
  return 1;
}

// A block of `len` bytes that is read and not kept.
static int skip_block(dwarf_buf *buf, uint64_t len, attr_val_encoding encoding,
                      attr_val *val) {
  // Only the encoding is set. The bytes are stepped over and the union stays zero from
  // read_attribute's memset.
  val->encoding = encoding;
  return advance(buf, len);
}

int read_attribute(uint64_t form, int64_t implicit_val, dwarf_buf *buf, int is_dwarf64,
                   int version, int addrsize, const dwarf_sections *sections,
                   dwarf_data *altlink, attr_val *val) {
  // Zeroing first leaves the encoding and the union at zero for every path that does not set them.
  memset(val, 0, sizeof *val);
  // DW_FORM_indirect: the form follows as a value; a chain of them is
  // followed as long as the buffer lasts.
  while (form == 0x16) {
    form = read_uleb128(buf);
    // Without this check, the 0 that read_uleb128 returns on underflow would end the loop and be
    // reported as an unknown form.
    if (buf->reported_underflow)
      return 0;
    // An implicit constant's value lives in the abbreviation, not in the entry, so an indirect
    // form cannot name it.
    if (form == DW_FORM_implicit_const) {
      dwarf_buf_error(buf, "DW_FORM_indirect to DW_FORM_implicit_const", 0);
      return 0;
    }
  }
  switch (form) {
  case 0x01: // DW_FORM_addr
    val->encoding = ATTR_VAL_ADDRESS;
    val->u.uint = read_address(buf, addrsize);
    return 1;
  case 0x03: // DW_FORM_block2
    // The length is read before skip_block runs, so the block's bytes start right after the length
    // field.
    return skip_block(buf, read_uint16(buf), ATTR_VAL_BLOCK, val);
  case 0x04: // DW_FORM_block4
    return skip_block(buf, read_uint32(buf), ATTR_VAL_BLOCK, val);
  case 0x05: // DW_FORM_data2
    val->encoding = ATTR_VAL_UINT;
    val->u.uint = read_uint16(buf);
    return 1;
  case 0x06: // DW_FORM_data4
    val->encoding = ATTR_VAL_UINT;
    val->u.uint = read_uint32(buf);
    return 1;
  case 0x07: // DW_FORM_data8
    val->encoding = ATTR_VAL_UINT;
    val->u.uint = read_uint64(buf);
    return 1;
  case 0x08: // DW_FORM_string
    val->encoding = ATTR_VAL_STRING;
    val->u.string = read_string(buf);
    // Fails only when the string has no NUL before the end of the buffer.
    return val->u.string != nullptr;
  case 0x09: // DW_FORM_block
    return skip_block(buf, read_uleb128(buf), ATTR_VAL_BLOCK, val);
  case 0x0a: // DW_FORM_block1
    return skip_block(buf, read_byte(buf), ATTR_VAL_BLOCK, val);
  case 0x0b: // DW_FORM_data1
  case 0x0c: // DW_FORM_flag
    val->encoding = ATTR_VAL_UINT;
    val->u.uint = read_byte(buf);
    return 1;
  case 0x0d: // DW_FORM_sdata
    val->encoding = ATTR_VAL_SINT;
    val->u.sint = read_sleb128(buf);
    return 1;
  case 0x0e: { // DW_FORM_strp
    // The offset is 8 or 4 bytes by format and must name a terminated string in .debug_str.
    uint64_t offset = read_offset(buf, is_dwarf64);
    if (!section_string(sections, DEBUG_STR, offset, &val->u.string)) {
      dwarf_buf_error(buf, "DW_FORM_strp out of range", 0);
      return 0;
    }
    val->encoding = ATTR_VAL_STRING;
    return 1;
  }
  case 0x1f: { // DW_FORM_line_strp
    uint64_t offset = read_offset(buf, is_dwarf64);
    if (!section_string(sections, DEBUG_LINE_STR, offset, &val->u.string)) {
      dwarf_buf_error(buf, "DW_FORM_line_strp out of range", 0);
      return 0;
    }
    val->encoding = ATTR_VAL_STRING;
    return 1;
  }
  case 0x0f: // DW_FORM_udata
    val->encoding = ATTR_VAL_UINT;
    val->u.uint = read_uleb128(buf);
    return 1;
  case 0x10: // DW_FORM_ref_addr
    // In version 2 this reference is address-sized; later versions use the offset size.
    val->encoding = ATTR_VAL_REF_INFO;
    val->u.uint =
        version == 2 ? read_address(buf, addrsize) : read_offset(buf, is_dwarf64);
    return 1;
  case 0x11: // DW_FORM_ref1
    // Reference forms are offsets within the current unit; they are kept as numbers and not
    // followed here.
    val->encoding = ATTR_VAL_REF_UNIT;
    val->u.uint = read_byte(buf);
    return 1;
  case 0x12: // DW_FORM_ref2
    val->encoding = ATTR_VAL_REF_UNIT;
    val->u.uint = read_uint16(buf);
    return 1;
  case 0x13: // DW_FORM_ref4
    val->encoding = ATTR_VAL_REF_UNIT;
    val->u.uint = read_uint32(buf);
    return 1;
  case 0x14: // DW_FORM_ref8
    val->encoding = ATTR_VAL_REF_UNIT;
    val->u.uint = read_uint64(buf);
    return 1;
  case 0x15: // DW_FORM_ref_udata
    val->encoding = ATTR_VAL_REF_UNIT;
    val->u.uint = read_uleb128(buf);
    return 1;
  case 0x17: // DW_FORM_sec_offset
    val->encoding = ATTR_VAL_REF_SECTION;
    val->u.uint = read_offset(buf, is_dwarf64);
    return 1;
  case 0x18: // DW_FORM_exprloc
    return skip_block(buf, read_uleb128(buf), ATTR_VAL_EXPR, val);
  // The flag's presence is its value, so no bytes are read.
  case 0x19: // DW_FORM_flag_present
    val->encoding = ATTR_VAL_UINT;
    val->u.uint = 1;
    return 1;
  case 0x1a: // DW_FORM_strx
    // Only the index into the string offsets table is stored; resolve_string turns it into a
    // string once the unit's str_offsets_base is known.
    val->encoding = ATTR_VAL_STRING_INDEX;
    val->u.uint = read_uleb128(buf);
    return 1;
  case 0x25: // DW_FORM_strx1
    val->encoding = ATTR_VAL_STRING_INDEX;
    val->u.uint = read_byte(buf);
    return 1;
  case 0x26: // DW_FORM_strx2
    val->encoding = ATTR_VAL_STRING_INDEX;
    val->u.uint = read_uint16(buf);
    return 1;
  case 0x27: // DW_FORM_strx3
    val->encoding = ATTR_VAL_STRING_INDEX;
    val->u.uint = read_uint24(buf);
    return 1;
  case 0x28: // DW_FORM_strx4
    val->encoding = ATTR_VAL_STRING_INDEX;
    val->u.uint = read_uint32(buf);
    return 1;
  case 0x1b: // DW_FORM_addrx
    // Address indexes stay unresolved here; resolve_addr_index maps them through the unit's
    // addr_base.
    val->encoding = ATTR_VAL_ADDRESS_INDEX;
    val->u.uint = read_uleb128(buf);
    return 1;
  case 0x29: // DW_FORM_addrx1
    val->encoding = ATTR_VAL_ADDRESS_INDEX;
    val->u.uint = read_byte(buf);
    return 1;
  case 0x2a: // DW_FORM_addrx2
    val->encoding = ATTR_VAL_ADDRESS_INDEX;
    val->u.uint = read_uint16(buf);
    return 1;
  case 0x2b: // DW_FORM_addrx3
    val->encoding = ATTR_VAL_ADDRESS_INDEX;
    val->u.uint = read_uint24(buf);
    return 1;
  case 0x2c: // DW_FORM_addrx4
    val->encoding = ATTR_VAL_ADDRESS_INDEX;
    val->u.uint = read_uint32(buf);
    return 1;
  case 0x1c: // DW_FORM_ref_sup4
    val->encoding = ATTR_VAL_REF_SECTION;
    val->u.uint = read_uint32(buf);
    return 1;
  case 0x24: // DW_FORM_ref_sup8
    val->encoding = ATTR_VAL_REF_SECTION;
    val->u.uint = read_uint64(buf);
    return 1;
  case 0x1d:     // DW_FORM_strp_sup
  case 0x1f21: { // the vendor string in an alternate file
    // The offset is consumed even without an alternate file, so the cursor stays aligned. The
    // attribute then reads as ATTR_VAL_NONE and parsing continues.
    uint64_t offset = read_offset(buf, is_dwarf64);
    if (!altlink) {
      val->encoding = ATTR_VAL_NONE;
      return 1;
    }
    if (!section_string(&altlink->dwarf_sections, DEBUG_STR, offset, &val->u.string)) {
      dwarf_buf_error(buf, "DW_FORM_strp_sup out of range", 0);
      return 0;
    }
    val->encoding = ATTR_VAL_STRING;
    return 1;
  }
  case 0x1e: // DW_FORM_data16
    // The 16 data bytes are skipped as a block.
    return skip_block(buf, 16, ATTR_VAL_BLOCK, val);
  case 0x20: // DW_FORM_ref_sig8
    val->encoding = ATTR_VAL_REF_TYPE;
    val->u.uint = read_uint64(buf);
    return 1;
  case 0x21: // DW_FORM_implicit_const
    // No bytes are read; the value comes from the abbreviation through implicit_val.
    val->encoding = ATTR_VAL_UINT;
    val->u.uint = static_cast<uint64_t>(implicit_val);
    return 1;
  case 0x22: // DW_FORM_loclistx
    val->encoding = ATTR_VAL_REF_SECTION;
    val->u.uint = read_uleb128(buf);
    return 1;
  case 0x23: // DW_FORM_rnglistx
    val->encoding = ATTR_VAL_RNGLISTS_INDEX;
    val->u.uint = read_uleb128(buf);
    return 1;
  case 0x1f01: // the vendor split-debug address index
  case 0x1f02: // the vendor split-debug string index
    val->encoding = ATTR_VAL_REF_SECTION;
    val->u.uint = read_uleb128(buf);
    return 1;
  case 0x1f20: // the vendor reference into an alternate file
    // The offset is read in every case, so the cursor stays in step. Without an alternate file the
    // value is marked ATTR_VAL_NONE.
    val->u.uint = read_offset(buf, is_dwarf64);
    val->encoding = altlink ? ATTR_VAL_REF_ALT_INFO : ATTR_VAL_NONE;
    return 1;
  default:
    dwarf_buf_error(buf, "unrecognized DWARF form", -1);
    return 0;
  }
}

int resolve_string(const dwarf_sections *sections, int is_dwarf64, int is_bigendian,
                   uint64_t str_offsets_base, const attr_val *val,
                   backtrace_fail_fn error_callback, void *data, const char **string) {
  // Already resolved strings are passed through. A string index is looked up. Any other encoding
  // returns 1 and leaves *string untouched.
  switch (val->encoding) {
  case ATTR_VAL_STRING:
    *string = val->u.string;
    return 1;
  case ATTR_VAL_STRING_INDEX: {
    uint64_t width = is_dwarf64 ? 8 : 4;
    uint64_t size = sections->size[DEBUG_STR_OFFSETS];
    // The bounds are tested by division so that index * width cannot overflow.
    if (str_offsets_base > size || val->u.uint > (size - str_offsets_base) / width) {
      error_callback(data, "DW_FORM_strx value out of range", 0);
      return 0;
    }
    uint64_t offset = val->u.uint * width + str_offsets_base;
    // Example: with a 64-byte table, a base of 8 and a width of 4, index 14 passes the first test
    // (14 <= 56/4) but gives offset 64, and 64 + 4 > 64 fails here. Index 13 reads bytes 60 to 63.
    if (offset + width > size) {
      error_callback(data, "DW_FORM_strx value out of range", 0);
      return 0;
    }
    dwarf_buf offset_buf;
    init_buf(&offset_buf, ".debug_str_offsets", sections->data[DEBUG_STR_OFFSETS], offset,
             size, is_bigendian, error_callback, data);
    // The entry is an offset into .debug_str, 8 or 4 bytes wide according to the format.
    uint64_t str_offset = read_offset(&offset_buf, is_dwarf64);
    if (!section_string(sections, DEBUG_STR, str_offset, string)) {
      dwarf_buf_error(&offset_buf, "DW_FORM_strx offset out of range", 0);
      return 0;
    }
    return 1;
  }
  default:
    return 1;
  }
}

int resolve_addr_index(const dwarf_sections *sections, uint64_t addr_base, int addrsize,
                       int is_bigendian, uint64_t addr_index,
                       backtrace_fail_fn error_callback, void *data, uintptr_t *address) {
  // The entry sits at addr_base + index * addrsize, and it must fit entirely in .debug_addr. A
  // nonpositive addrsize is rejected before it could be used as a divisor. Example: a 32-byte
  // section with base 8 and addrsize 8 allows indexes 0 to 2, whose last entry ends at byte 32.
  uint64_t size = sections->size[DEBUG_ADDR];
  if (addrsize <= 0 || addr_base > size ||
      addr_index >= (size - addr_base) / static_cast<uint64_t>(addrsize)) {
    error_callback(data, "DW_FORM_addrx value out of range", 0);
    return 0;
  }
  uint64_t offset = addr_index * addrsize + addr_base;
  dwarf_buf addr_buf;
  init_buf(&addr_buf, ".debug_addr", sections->data[DEBUG_ADDR], offset, size,
           is_bigendian, error_callback, data);
  *address = read_address(&addr_buf, addrsize);
  return 1;
}

// Code 0 makes code - 1 wrap to the largest value, so the fast path is skipped. Otherwise the fast
// path hits when code n sits at index n - 1.
const abbrev *lookup_abbrev(const abbrevs *abbrevs, uint64_t code,
                            backtrace_fail_fn error_callback, void *data) {
  // Codes are usually dense and in order.
  if (code - 1 < abbrevs->num_abbrevs && abbrevs->abbrevs[code - 1].code == code)
    return &abbrevs->abbrevs[code - 1];
  // Binary search over the abbreviations, which read_abbrevs leaves sorted by code. When codes
  // repeat, one of the matching entries is returned.
  size_t lo = 0, hi = abbrevs->num_abbrevs;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    const abbrev *a = &abbrevs->abbrevs[mid];
    if (code < a->code)
      hi = mid;
    else if (code > a->code)
      lo = mid + 1;
    else
      return a;
  }
  error_callback(data, "invalid abbreviation code", 0);
  return nullptr;
}

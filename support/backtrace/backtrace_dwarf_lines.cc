// The DWARF reader's line tables: a unit's line-program header with its
// directory and file tables, and the program run into sorted rows.
#include <cstring>

#include "support/backtrace/backtrace_dwarf.h"

namespace {
// A growing array of line rows; count is the number of rows, kept apart from the vector's byte
// size.
struct line_vector {
  backtrace_vector vec;
  size_t count;
};
} // namespace

// Division by a zero line range or operation count yields 0 and leaves
// the dividend as the remainder instead of trapping.
static uint64_t divide(uint64_t a, uint64_t b) { return b ? a / b : 0; }
static uint64_t remainder_of(uint64_t a, uint64_t b) { return b ? a % b : a; }

// Allocates room for dir, a slash, name and a NUL: "src" and "a.c" give the 8-byte "src/a.c".
static const char *join_path(backtrace_state *state, const char *dir, const char *name,
                             backtrace_fail_fn error_callback, void *data) {
  size_t dir_len = strlen(dir);
  size_t name_len = strlen(name);
  char *s = static_cast<char *>(
      backtrace_alloc(state, dir_len + name_len + 2, error_callback, data));
  if (!s)
    return nullptr;
  memcpy(s, dir, dir_len);
  s[dir_len] = '/';
  memcpy(s + dir_len + 1, name, name_len + 1);
  return s;
}

static const char **alloc_names(backtrace_state *state, size_t count,
                                backtrace_fail_fn error_callback, void *data) {
  return static_cast<const char **>(
      backtrace_alloc(state, count * sizeof(const char *), error_callback, data));
}

// Sizes are recomputed from the counts, which must still match the allocations; the pointers are
// cleared, so a second call frees nothing.
void free_line_header(backtrace_state *state, line_header *hdr,
                      backtrace_fail_fn error_callback, void *data) {
  if (hdr->dirs)
    backtrace_free(state, hdr->dirs, hdr->dirs_count * sizeof(const char *),
                   error_callback, data);
  if (hdr->filenames)
    backtrace_free(state, hdr->filenames, hdr->filenames_count * sizeof(const char *),
                   error_callback, data);
  hdr->dirs = nullptr;
  hdr->filenames = nullptr;
}

// Versions 2 to 4: zero-terminated lists of directories and files.
static int read_v2_paths(backtrace_state *state, unit *u, dwarf_buf *hdr_buf,
                         line_header *hdr) {
  // A first pass over a copy counts the entries without consuming them, so the table can be
  // allocated before the strings are stored.
  dwarf_buf count_buf = *hdr_buf;
  size_t dirs = 0;
  // Stops at the empty string that ends the list, or at a null returned when the data runs out.
  for (const char *s; (s = read_string(&count_buf)) && *s;)
    ++dirs;
  if (count_buf.reported_underflow) {
    hdr_buf->reported_underflow = 1;
    return 0;
  }
  // Slot 0 is the unit's compilation directory and the read directories follow: the strings "a"
  // and "b" give dirs_count 3 and {comp_dir, "a", "b"}.
  hdr->dirs_count = dirs + 1;
  hdr->dirs = alloc_names(state, hdr->dirs_count, hdr_buf->error_callback, hdr_buf->data);
  if (!hdr->dirs)
    return 0;
  hdr->dirs[0] = u->comp_dir;
  for (size_t i = 1; i <= dirs; ++i)
    hdr->dirs[i] = read_string(hdr_buf);
  // Consumes the empty string that ends the directory list.
  read_string(hdr_buf);

  count_buf = *hdr_buf;
  size_t files = 0;
  for (const char *s; (s = read_string(&count_buf)) && *s;) {
    // After its name, each file entry carries a directory index, a modification time and a length.
    read_uleb128(&count_buf);
    read_uleb128(&count_buf);
    read_uleb128(&count_buf);
    ++files;
  }
  if (count_buf.reported_underflow) {
    hdr_buf->reported_underflow = 1;
    return 0;
  }
  hdr->filenames_count = files + 1;
  hdr->filenames =
      alloc_names(state, hdr->filenames_count, hdr_buf->error_callback, hdr_buf->data);
  if (!hdr->filenames)
    return 0;
  // File 0 is the unit's own file name; the read files start at 1.
  hdr->filenames[0] = u->filename;
  for (size_t i = 1; i <= files; ++i) {
    const char *name = read_string(hdr_buf);
    uint64_t dir_index = read_uleb128(hdr_buf);
    read_uleb128(hdr_buf);
    read_uleb128(hdr_buf);
    if (!name)
      return 0;
    // Absolute names are kept as they are.
    if (name[0] == '/') {
      hdr->filenames[i] = name;
      continue;
    }
    if (dir_index >= hdr->dirs_count) {
      dwarf_buf_error(hdr_buf, "invalid directory index in line number program header",
                      0);
      return 0;
    }
    const char *dir = hdr->dirs[dir_index];
    // A null directory leaves the name unjoined; slot 0 is null when the unit has no compilation
    // directory.
    if (!dir) {
      hdr->filenames[i] = name;
      continue;
    }
    hdr->filenames[i] =
        join_path(state, dir, name, hdr_buf->error_callback, hdr_buf->data);
    if (!hdr->filenames[i])
      return 0;
  }
  return 1;
}

// Version 5: a format of (content kind, form) pairs, then the entries.
static int read_line_header_format_entries(backtrace_state *state, dwarf_data *ddata,
                                           unit *u, dwarf_buf *hdr_buf, line_header *hdr,
                                           size_t *pcount, const char ***ppaths) {
  backtrace_fail_fn error_callback = hdr_buf->error_callback;
  void *data = hdr_buf->data;
  *pcount = 0;
  *ppaths = nullptr;
  // The format count is a single byte, so at most 255 pairs ever fill this table.
  uint64_t formats[256][2];
  size_t formats_count = read_byte(hdr_buf);
  for (size_t i = 0; i < formats_count; ++i) {
    formats[i][0] = read_uleb128(hdr_buf);
    formats[i][1] = read_uleb128(hdr_buf);
  }
  uint64_t paths_count = read_uleb128(hdr_buf);
  if (hdr_buf->reported_underflow)
    return 0;
  if (paths_count == 0)
    return 1;
  // Every entry needs at least one byte for its path.
  if (paths_count > hdr_buf->left) {
    dwarf_buf_error(hdr_buf, "DWARF underflow", 0);
    hdr_buf->reported_underflow = 1;
    return 0;
  }
  const char **paths = alloc_names(state, paths_count, error_callback, data);
  if (!paths)
    return 0;
  // Every field is read through its form, even an unused one, so that the cursor reaches the next
  // field.
  for (size_t i = 0; i < paths_count; ++i) {
    const char *dir = nullptr;
    const char *path = nullptr;
    for (size_t j = 0; j < formats_count; ++j) {
      attr_val val;
      if (!read_attribute(formats[j][1], 0, hdr_buf, u->is_dwarf64, hdr->version,
                          hdr->addrsize, &ddata->dwarf_sections, ddata->altlink, &val))
        goto fail;
      // Content kind 1 is the path and kind 2 the directory index; fields of any other kind are
      // read and ignored.
      if (formats[j][0] == 1) { // DW_LNCT_path
        if (!resolve_string(&ddata->dwarf_sections, u->is_dwarf64, ddata->is_bigendian,
                            u->str_offsets_base, &val, error_callback, data, &path))
          goto fail;
      } else if (formats[j][0] == 2 && val.encoding == ATTR_VAL_UINT) { // directory index
        // File entries resolve their directory index against the table read by the earlier call.
        if (val.u.uint >= hdr->dirs_count) {
          dwarf_buf_error(hdr_buf,
                          "invalid directory index in line number program header", 0);
          goto fail;
        }
        dir = hdr->dirs[val.u.uint];
      }
    }
    // Every entry needs a path; a missing one fails the whole header.
    if (!path) {
      dwarf_buf_error(hdr_buf, "missing file name in line number program header", 0);
      goto fail;
    }
    if (dir) {
      path = join_path(state, dir, path, error_callback, data);
      if (!path)
        goto fail;
    }
    paths[i] = path;
  }
  *pcount = paths_count;
  *ppaths = paths;
  return 1;

fail:
  // Only the pointer array is freed; *pcount and *ppaths keep the 0 and null set at the start.
  backtrace_free(state, paths, paths_count * sizeof(const char *), error_callback, data);
  return 0;
}

static int read_line_header(backtrace_state *state, dwarf_data *ddata, unit *u,
                            int is_dwarf64, dwarf_buf *line_buf, line_header *hdr) {
  memset(hdr, 0, sizeof *hdr);
  // Only line-table versions 2 through 5 are read.
  hdr->version = read_uint16(line_buf);
  if (hdr->version < 2 || hdr->version > 5) {
    dwarf_buf_error(line_buf, "unsupported line number version", -1);
    return 0;
  }
  // Before version 5 the header has no address size of its own, so the unit's is used.
  if (hdr->version < 5) {
    hdr->addrsize = u->addrsize;
  } else {
    hdr->addrsize = read_byte(line_buf);
    if (read_byte(line_buf) != 0) {
      dwarf_buf_error(line_buf, "non-zero segment_selector_size not supported", -1);
      return 0;
    }
  }
  uint64_t hdrlen = read_offset(line_buf, is_dwarf64);
  // The header is parsed through a copy limited to header_length bytes, while line_buf skips past
  // the header at once. line_buf thus reaches the program's first opcode however much of the
  // header is understood.
  dwarf_buf hdr_buf = *line_buf;
  hdr_buf.left = hdrlen;
  if (!advance(line_buf, hdrlen))
    return 0;

  hdr->min_insn_len = read_byte(&hdr_buf);
  // Versions before 4 lack this field and have one operation per instruction.
  hdr->max_ops_per_insn = hdr->version < 4 ? 1 : read_byte(&hdr_buf);
  read_byte(&hdr_buf); // default_is_stmt
  hdr->line_base = read_sbyte(&hdr_buf);
  hdr->line_range = read_byte(&hdr_buf);
  hdr->opcode_base = read_byte(&hdr_buf);
  // The operand counts of standard opcodes 1 through opcode_base - 1 stay in place in the section
  // and are skipped here.
  hdr->opcode_lengths = hdr_buf.buf;
  if (!advance(&hdr_buf, hdr->opcode_base - static_cast<size_t>(1)))
    return 0;

  if (hdr->version < 5) {
    if (!read_v2_paths(state, u, &hdr_buf, hdr))
      return 0;
  } else {
    // The directory table is read first because file entries refer to it by index.
    if (!read_line_header_format_entries(state, ddata, u, &hdr_buf, hdr, &hdr->dirs_count,
                                         &hdr->dirs))
      return 0;
    if (!read_line_header_format_entries(state, ddata, u, &hdr_buf, hdr,
                                         &hdr->filenames_count, &hdr->filenames))
      return 0;
  }
  // The reads above don't stop on short data; an underflow anywhere in the header shows up here.
  return !hdr_buf.reported_underflow;
}

static int add_line(backtrace_state *state, dwarf_data *ddata, uintptr_t pc,
                    const char *filename, int lineno, backtrace_fail_fn error_callback,
                    void *data, line_vector *vec) {
  // Rows store the loaded address: the file-relative pc plus the image's base_address.
  pc += ddata->base_address;
  if (vec->count > 0) {
    line *last = static_cast<line *>(vec->vec.base) + (vec->count - 1);
    // A row repeating the previous pc, file and line adds nothing; file names are compared by
    // pointer.
    if (last->pc == pc && last->filename == filename && last->lineno == lineno)
      return 1;
  }
  line *ln = static_cast<line *>(
      backtrace_vector_grow(state, sizeof(line), error_callback, data, &vec->vec));
  if (!ln)
    return 0;
  ln->pc = pc;
  ln->filename = filename;
  ln->lineno = lineno;
  // The insertion order, used by line_compare to break ties between rows at the same pc.
  ln->idx = static_cast<int>(vec->count);
  ++vec->count;
  return 1;
}

static int read_line_program(backtrace_state *state, dwarf_data *ddata,
                             const line_header *hdr, dwarf_buf *line_buf,
                             line_vector *vec) {
  backtrace_fail_fn error_callback = line_buf->error_callback;
  void *data = line_buf->data;
  // The program starts in file entry 1, or in an empty name when the table has no entry 1.
  const char *reset_filename = hdr->filenames_count > 1 ? hdr->filenames[1] : "";
  uint64_t address = 0;
  uint64_t op_index = 0;
  const char *filename = reset_filename;
  // Line arithmetic wraps instead of overflowing.
  unsigned int lineno = 1;

  // Moves by whole instructions and tracks the operation within one. With max_ops_per_insn 3,
  // op_index 2 and an advance of 4, the address moves 2 instructions times min_insn_len and
  // op_index becomes 0.
  auto advance_address = [&](uint64_t operation_advance) {
    address +=
        hdr->min_insn_len * divide(op_index + operation_advance, hdr->max_ops_per_insn);
    op_index = remainder_of(op_index + operation_advance, hdr->max_ops_per_insn);
  };

  while (line_buf->left > 0) {
    unsigned int op = read_byte(line_buf);
    // Special opcodes are tested before the standard ones, so with an opcode_base below 13 the
    // higher standard numbers act as special opcodes.
    if (op >= hdr->opcode_base) {
      unsigned int adjusted = op - hdr->opcode_base;
      // The adjusted opcode splits into an operation advance and a line delta. With opcode_base
      // 13, line_base -5, line_range 14 and op 75, adjusted is 62, the advance is 4 and the line
      // moves by -5 + 6 = 1.
      advance_address(divide(adjusted, hdr->line_range));
      lineno +=
          hdr->line_base + static_cast<int>(remainder_of(adjusted, hdr->line_range));
      if (!add_line(state, ddata, address, filename, lineno, error_callback, data, vec))
        return 0;
    } else if (op == 0) { // extended
      // len counts the sub-opcode byte plus its operands.
      uint64_t len = read_uleb128(line_buf);
      unsigned int eop = read_byte(line_buf);
      switch (eop) {
      // Resets the state registers for the next sequence without adding a row.
      case 1: // DW_LNE_end_sequence
        address = 0;
        op_index = 0;
        filename = reset_filename;
        lineno = 1;
        break;
      case 2: // DW_LNE_set_address
        address = read_address(line_buf, hdr->addrsize);
        break;
      case 3: { // DW_LNE_define_file
        // Resolved by the same rules as the header's file entries: absolute names as they are,
        // others joined to their directory.
        const char *name = read_string(line_buf);
        uint64_t dir_index = read_uleb128(line_buf);
        read_uleb128(line_buf);
        read_uleb128(line_buf);
        if (!name)
          return 0;
        if (name[0] == '/') {
          filename = name;
        } else {
          if (dir_index >= hdr->dirs_count) {
            dwarf_buf_error(line_buf, "invalid directory index in line number program",
                            0);
            return 0;
          }
          const char *dir = hdr->dirs[dir_index];
          if (!dir) {
            filename = name;
          } else {
            filename = join_path(state, dir, name, error_callback, data);
            if (!filename)
              return 0;
          }
        }
        break;
      }
      case 4: // DW_LNE_set_discriminator
        read_uleb128(line_buf);
        break;
      default:
        // Skips the operands of an unknown extended opcode; its sub-opcode byte was already read.
        if (!advance(line_buf, len - 1))
          return 0;
        break;
      }
    } else {
      switch (op) {
      case 1: // DW_LNS_copy
        if (!add_line(state, ddata, address, filename, lineno, error_callback, data, vec))
          return 0;
        break;
      case 2: // DW_LNS_advance_pc
        advance_address(read_uleb128(line_buf));
        break;
      case 3: // DW_LNS_advance_line
        lineno += static_cast<unsigned int>(read_sleb128(line_buf));
        break;
      case 4: { // DW_LNS_set_file
        uint64_t fileno = read_uleb128(line_buf);
        if (fileno >= hdr->filenames_count) {
          dwarf_buf_error(line_buf, "invalid file number in line number program", 0);
          return 0;
        }
        filename = hdr->filenames[fileno];
        break;
      }
      case 5:  // DW_LNS_set_column
      case 12: // DW_LNS_set_isa
        read_uleb128(line_buf);
        break;
      case 6:  // DW_LNS_negate_stmt
      case 7:  // DW_LNS_set_basic_block
      case 10: // DW_LNS_set_prologue_end
      case 11: // DW_LNS_set_epilogue_begin
        break;
      case 8: // DW_LNS_const_add_pc
        // Advances the address as special opcode 255 would, without adding a row or changing the
        // line.
        advance_address(divide(255 - hdr->opcode_base, hdr->line_range));
        break;
      case 9: // DW_LNS_fixed_advance_pc
        // The operand is a raw address delta, not scaled by min_insn_len.
        address += read_uint16(line_buf);
        op_index = 0;
        break;
      default:
        // Unknown standard opcodes are skipped by reading as many LEB128 operands as the header
        // declares for them.
        for (unsigned int i = hdr->opcode_lengths[op - 1]; i > 0; --i)
          read_uleb128(line_buf);
        break;
      }
    }
  }
  return 1;
}

// Orders rows by pc and then by insertion index, so rows at one pc stay in the order the program
// emitted them.
static int line_compare(const void *v1, const void *v2) {
  const line *l1 = static_cast<const line *>(v1);
  const line *l2 = static_cast<const line *>(v2);
  if (l1->pc != l2->pc)
    return l1->pc < l2->pc ? -1 : 1;
  if (l1->idx != l2->idx)
    return l1->idx < l2->idx ? -1 : 1;
  return 0;
}

int read_line_info(backtrace_state *state, dwarf_data *ddata,
                   backtrace_fail_fn error_callback, void *data, unit *u,
                   line_header *hdr, line **lines, size_t *lines_count) {
  memset(hdr, 0, sizeof *hdr);
  line_vector vec = {};
  const dwarf_sections *sections = &ddata->dwarf_sections;
  // The unit's offset must lie inside .debug_line before a cursor is placed there.
  if (u->lineoff >= sections->size[DEBUG_LINE]) {
    error_callback(data, "unit line offset out of range", 0);
    return 0;
  }
  dwarf_buf section_buf;
  init_buf(&section_buf, ".debug_line", sections->data[DEBUG_LINE], u->lineoff,
           sections->size[DEBUG_LINE], ddata->is_bigendian, error_callback, data);

  int is_dwarf64;
  uint64_t len = read_initial_length(&section_buf, &is_dwarf64);
  // line_buf sees only this unit's table; section_buf's advance fails if the stated length runs
  // past the section.
  dwarf_buf line_buf = section_buf;
  line_buf.left = len;
  if (!advance(&section_buf, len))
    goto fail;
  if (!read_line_header(state, ddata, u, is_dwarf64, &line_buf, hdr))
    goto fail;
  if (!read_line_program(state, ddata, hdr, &line_buf, &vec))
    goto fail;
  // A table that yields no rows is handled as a failure.
  if (line_buf.reported_underflow || vec.count == 0)
    goto fail;
  {
    // The sentinel is appended but not counted, so the sort leaves it last with pc all ones.
    line *sentinel = static_cast<line *>(
        backtrace_vector_grow(state, sizeof(line), error_callback, data, &vec.vec));
    if (!sentinel)
      goto fail;
    sentinel->pc = ~static_cast<uintptr_t>(0);
    sentinel->filename = nullptr;
    sentinel->lineno = 0;
    sentinel->idx = static_cast<int>(vec.count);
    // Spare space is freed before sorting; the sentinel was already written, so it is kept.
    backtrace_vector_release(state, &vec.vec, error_callback, data);
    backtrace_qsort(vec.vec.base, vec.count, sizeof(line), line_compare);
    *lines = static_cast<line *>(vec.vec.base);
    *lines_count = vec.count;
  }
  return 1;

fail:
  // Before any release, the vector's block is exactly its used bytes plus its spare capacity.
  if (vec.vec.base)
    backtrace_free(state, vec.vec.base, vec.vec.size + vec.vec.alc, error_callback, data);
  // On failure the header's tables are freed as well; on success hdr stays filled for the caller.
  free_line_header(state, hdr, error_callback, data);
  return 0;
}

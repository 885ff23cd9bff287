// The cache of source files: 16 slots kept by use count, each read
// incrementally into one doubling buffer with a sampled line index.
#include "diagnostics/file_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "diagnostics/source_location.h"
#include "preprocessor/charset_codec.h"
#include "preprocessor/charset_convert.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

static const size_t buffer_size = 4096;
static const size_t max_line_record_size = 100;
static const size_t line_start_stride = 32;

// A mask of W's "\n" and "\r" bytes: the high bit of each such byte is set,
// and the lowest set bit always marks the first of them (a borrow only
// moves from such a byte to higher ones).
static uint64_t line_end_bytes(uint64_t w) {
  const uint64_t ones = 0x0101010101010101, high_bits = 0x8080808080808080;
  uint64_t lf = w ^ (ones * '\n'), cr = w ^ (ones * '\r');
  return (((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & high_bits;
}

// The line end in S: the first "\n", the "\n" of "\r\n", or a lone "\r";
// a "\r" as the last byte waits for more data.
static char *find_end_of_line(char *s, size_t len) {
  size_t i = 0;
  // Eight bytes at a time up to the word that holds the end.
  for (uint64_t w; i + sizeof w <= len; i += sizeof w) {
    memcpy(&w, s + i, sizeof w);
    if (uint64_t m = line_end_bytes(w)) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      i += static_cast<size_t>(__builtin_ctzll(m)) / 8;
#endif
      break;
    }
  }
  while (i < len && s[i] != '\n' && s[i] != '\r')
    ++i;
  if (i == len)
    return nullptr;
  if (s[i] == '\n')
    return s + i;
  if (i + 1 == len)
    return nullptr;
  return s[i + 1] == '\n' ? s + i + 1 : s + i;
}

// Slot reading.

bool file_cache_slot::needs_read_p() const {
  return fp && (nb_read == 0 || nb_read == size || line_start_idx >= nb_read);
}

void file_cache_slot::maybe_grow() {
  if (nb_read != size)
    return;
  if (!data) {
    data = static_cast<char *>(xmalloc(buffer_size));
    alloc_offset = 0;
    size = buffer_size;
    return;
  }
  size_t allocated = size + static_cast<size_t>(alloc_offset);
  char *base = static_cast<char *>(xrealloc(data - alloc_offset, allocated * 2));
  data = base + alloc_offset;
  size = allocated * 2 - static_cast<size_t>(alloc_offset);
}

// One fread of all free space; false at end of file or on an error.
bool file_cache_slot::read_data() {
  maybe_grow();
  size_t n = fread(data + nb_read, 1, size - nb_read, fp);
  if (ferror(fp)) {
    read_error = true;
    return false;
  }
  nb_read += n;
  return n > 0;
}

bool file_cache_slot::maybe_read_data() { return needs_read_p() && read_data(); }

bool file_cache_slot::get_next_line(char **line, size_t *line_len) {
  maybe_read_data();
  if (line_start_idx >= nb_read)
    return false;
  char *end = find_end_of_line(data + line_start_idx, nb_read - line_start_idx);
  while (!end && fp && read_data())
    end = find_end_of_line(data + line_start_idx, nb_read - line_start_idx);
  if (read_error)
    return false;

  char *line_start = data + line_start_idx;
  char *next_start;
  if (end) {
    missing_trailing_newline = false;
    next_start = end + 1;
  } else {
    end = data + nb_read;
    next_start = end;
    if (end > line_start && end[-1] == '\r') {
      missing_trailing_newline = false;
      --end;
    } else {
      missing_trailing_newline = true;
    }
  }
  *line = line_start;
  *line_len = static_cast<size_t>(end - line_start);
  if (line_num == line_starts.size() * line_start_stride)
    line_starts.push_back(line_start_idx);
  ++line_num;

  if (line_num <= total_lines && line_record.size() < max_line_record_size) {
    // line x 100 / hint >= size, without a division per line.
    bool record = total_lines <= max_line_record_size
                      ? line_num > line_record.size()
                      : line_record.empty() || line_num * max_line_record_size >=
                                                   line_record.size() * total_lines;
    if (record)
      line_record.push_back({line_num, line_start_idx, static_cast<size_t>(end - data)});
  }
  line_start_idx = static_cast<size_t>(next_start - data);
  return true;
}

bool file_cache_slot::read_line_num(size_t line, char **line_out, size_t *line_len) {
  tolvar_assert(line >= 1);
  if (line <= line_num) {
    const file_cache_line_info *anchor = nullptr;
    if (!line_record.empty()) {
      size_t idx;
      if (total_lines <= max_line_record_size)
        idx = (line < total_lines ? line : total_lines) - 1;
      else if (line > total_lines)
        idx = line_record.size() - 1;
      else
        idx = line * max_line_record_size / total_lines;
      if (idx < line_record.size())
        anchor = &line_record[idx];
    }
    if (anchor && anchor->line_num == line) {
      *line_out = data + anchor->start_pos;
      *line_len = anchor->end_pos - anchor->start_pos;
      return true;
    }
    if (anchor && anchor->line_num < line) {
      line_start_idx = anchor->start_pos;
      line_num = anchor->line_num - 1;
    } else {
      line_start_idx = 0;
      line_num = 0;
    }
  }
  // Lines already passed are not walked again one by one: the walk starts
  // at the last sampled start before the line, or before the furthest line
  // read when the line lies beyond it.
  if (!line_starts.empty()) {
    size_t sample = std::min((line - 1) / line_start_stride, line_starts.size() - 1);
    if (sample * line_start_stride > line_num) {
      line_start_idx = line_starts[sample];
      line_num = sample * line_start_stride;
    }
  }
  char *skipped;
  size_t skipped_len;
  while (line_num < line - 1)
    if (!get_next_line(&skipped, &skipped_len))
      return false;
  return get_next_line(line_out, line_len);
}

char_span file_cache_slot::get_full_file_content() {
  char *line;
  size_t len;
  while (get_next_line(&line, &len)) {
  }
  return {data, nb_read};
}

// Empties the slot; the buffer stays for the next file.
void file_cache_slot::evict() {
  free(file_path);
  file_path = nullptr;
  if (fp)
    fclose(fp);
  fp = nullptr;
  if (data) {
    data -= alloc_offset;
    size += static_cast<size_t>(alloc_offset);
  }
  alloc_offset = 0;
  nb_read = 0;
  line_start_idx = 0;
  line_num = 0;
  line_record.clear();
  read_error = false;
  line_starts.clear();
  use_count = 0;
  total_lines = 0;
  missing_trailing_newline = true;
}

void file_cache_slot::release() {
  evict();
  free(data);
  data = nullptr;
  size = 0;
}

// The cache.

file_cache::file_cache()
    : m_file_slots(new file_cache_slot[num_file_slots]()), m_charset_callback(nullptr),
      m_should_skip_bom(false) {
  for (int i = 0; i < num_file_slots; ++i)
    m_file_slots[i].missing_trailing_newline = true;
}

file_cache::~file_cache() {
  for (int i = 0; i < num_file_slots; ++i)
    m_file_slots[i].release();
  delete[] m_file_slots;
}

void file_cache::initialize_input_context(diagnostic_input_charset_callback ccb,
                                          bool should_skip_bom) {
  m_charset_callback = ccb;
  m_should_skip_bom = should_skip_bom;
}

file_cache_slot *file_cache::lookup_file(const char *file_path) {
  tolvar_assert(file_path);
  file_cache_slot *found = nullptr;
  for (int i = 0; i < num_file_slots; ++i) {
    file_cache_slot &c = m_file_slots[i];
    if (c.file_path && strcmp(c.file_path, file_path) == 0) {
      ++c.use_count;
      found = &c;
    }
  }
  if (found)
    ++found->use_count;
  return found;
}

file_cache_slot *file_cache::evicted_cache_tab_entry(unsigned *highest_use_count) {
  file_cache_slot *to_evict = &m_file_slots[0];
  unsigned highest = to_evict->use_count;
  for (int i = 1; i < num_file_slots; ++i) {
    file_cache_slot *c = &m_file_slots[i];
    bool empty = c->file_path == nullptr;
    if (c->use_count < to_evict->use_count || (empty && to_evict->file_path))
      to_evict = c;
    if (c->use_count > highest)
      highest = c->use_count;
    if (empty)
      break;
  }
  if (highest_use_count)
    *highest_use_count = highest;
  return to_evict;
}

// The line of the highest location the line table gave to the file.
static size_t total_lines_hint(const char *file_path) {
  if (!line_table)
    return 0;
  location_t highest;
  if (!linemap_get_file_highest_location(line_table, file_path, &highest))
    return 0;
  tolvar_assert(highest >= 2);
  return static_cast<size_t>(expand_location(highest).line);
}

file_cache_slot *file_cache::add_file(const char *file_path) {
  FILE *fp = fopen(file_path, "r");
  if (!fp)
    return nullptr;
  unsigned highest_use_count = 0;
  file_cache_slot *r = evicted_cache_tab_entry(&highest_use_count);
  r->evict();
  r->file_path = xstrdup(file_path);
  r->fp = fp;
  r->use_count = highest_use_count + 1;
  r->total_lines = total_lines_hint(file_path);

  const char *charset = m_charset_callback ? m_charset_callback(file_path) : nullptr;
  if (charset) {
    // The whole file is converted to UTF-8 at once.
    fclose(r->fp);
    r->fp = nullptr;
    FILE *in = fopen(file_path, "rb");
    if (!in)
      return nullptr;
    size_t alloc = buffer_size, len = 0;
    unsigned char *buf = static_cast<unsigned char *>(xmalloc(alloc));
    size_t n;
    while ((n = fread(buf + len, 1, alloc - len, in)) > 0) {
      len += n;
      if (len == alloc)
        buf = static_cast<unsigned char *>(xrealloc(buf, alloc *= 2));
    }
    bool read_error = ferror(in) != 0;
    fclose(in);
    if (read_error) {
      free(buf);
      return nullptr;
    }
    const unsigned char *buffer_start;
    size_t st_size;
    unsigned char *converted =
        _cpp_convert_input(nullptr, charset, buf, alloc, len, &buffer_start, &st_size);
    if (!converted)
      return nullptr;
    free(r->data);
    r->data = reinterpret_cast<char *>(converted);
    r->alloc_offset = static_cast<int>(converted - buffer_start);
    r->size = r->nb_read = st_size;
    return r;
  }
  if (m_should_skip_bom && r->read_data()) {
    int bom = cpp_check_utf8_bom(r->data, r->nb_read);
    r->data += bom;
    r->alloc_offset += bom;
    r->size -= static_cast<size_t>(bom);
    r->nb_read -= static_cast<size_t>(bom);
  }
  return r;
}

file_cache_slot *file_cache::lookup_or_add_file(const char *file_path) {
  file_cache_slot *r = lookup_file(file_path);
  return r ? r : add_file(file_path);
}

char_span file_cache::get_source_line(const char *file_path, int line) {
  if (line <= 0 || !file_path)
    return {nullptr, 0};
  file_cache_slot *c = lookup_or_add_file(file_path);
  if (!c)
    return {nullptr, 0};
  char *buffer;
  size_t len;
  if (!c->read_line_num(static_cast<size_t>(line), &buffer, &len))
    return {nullptr, 0};
  return {buffer, len};
}

char_span file_cache::get_source_file_content(const char *file_path) {
  file_cache_slot *c = lookup_or_add_file(file_path);
  if (!c)
    return {nullptr, 0};
  return c->get_full_file_content();
}

bool file_cache::missing_trailing_newline_p(const char *file_path) {
  tolvar_assert(file_path);
  file_cache_slot *c = lookup_or_add_file(file_path);
  if (!c)
    return false;
  // The flag belongs to the last line read: read to the end first.
  c->get_full_file_content();
  return c->missing_trailing_newline;
}

void file_cache::forcibly_evict_file(const char *file_path) {
  tolvar_assert(file_path);
  for (int i = 0; i < num_file_slots; ++i)
    if (m_file_slots[i].file_path && strcmp(m_file_slots[i].file_path, file_path) == 0) {
      m_file_slots[i].evict();
      return;
    }
}

// The diagnostics' cache of source files, read line by line for quoting,
// display columns and fix-it diffs.
#ifndef DIAGNOSTICS_FILE_CACHE_H
#define DIAGNOSTICS_FILE_CACHE_H

#include <cstddef>
#include <cstdio>
#include <vector>

// A run of bytes that is not NUL-terminated; ptr is null for none.
struct char_span {
  const char *ptr;
  size_t len;
};

// Where a line begins and ends (the end is its terminator's index).
struct file_cache_line_info {
  size_t line_num;
  size_t start_pos;
  size_t end_pos;
};

// One cached file, read only as far as the highest line asked for.
struct file_cache_slot {
  unsigned use_count;
  char *file_path; // owned: callers may free the name they looked up with
  FILE *fp;
  char *data;
  int alloc_offset;
  size_t size;
  size_t nb_read;
  size_t line_start_idx;
  size_t line_num;
  size_t total_lines;
  bool missing_trailing_newline;
  std::vector<file_cache_line_info> line_record;
  bool read_error; // fp's error indicator, kept so that lines need not ask for it
  // Where every 32nd line read begins (lines 1, 33, 65, ...): a line the
  // reading has passed is found again from the nearest one before it.
  std::vector<size_t> line_starts;

  bool get_next_line(char **line, size_t *line_len);
  bool read_line_num(size_t line, char **line_out, size_t *line_len);
  char_span get_full_file_content();
  void evict();
  void release();

  bool needs_read_p() const;
  void maybe_grow();
  bool read_data();
  bool maybe_read_data();
};

// Names the input character set of a file, or returns null for UTF-8.
typedef const char *(*diagnostic_input_charset_callback)(const char *file);

class file_cache {
public:
  file_cache();
  ~file_cache();
  file_cache(const file_cache &) = delete;
  file_cache &operator=(const file_cache &) = delete;

  void initialize_input_context(diagnostic_input_charset_callback ccb,
                                bool should_skip_bom);
  // The line's bytes without its terminator ("\r\n" leaves the "\r").
  char_span get_source_line(const char *file_path, int line);
  char_span get_source_file_content(const char *file_path);
  bool missing_trailing_newline_p(const char *file_path);
  void forcibly_evict_file(const char *file_path);

  file_cache_slot *lookup_or_add_file(const char *file_path);
  file_cache_slot *lookup_file(const char *file_path);
  file_cache_slot *add_file(const char *file_path);
  file_cache_slot *evicted_cache_tab_entry(unsigned *highest_use_count);

  static const int num_file_slots = 16;

private:
  file_cache_slot *m_file_slots;
  diagnostic_input_charset_callback m_charset_callback;
  bool m_should_skip_bom;
};

#endif

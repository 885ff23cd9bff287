// Fix-it hints applied to in-memory copies of source files, printed as a
// unified diff.
#ifndef DIAGNOSTICS_EDIT_CONTEXT_H
#define DIAGNOSTICS_EDIT_CONTEXT_H

#include <map>
#include <string>
#include <vector>

#include "diagnostics/file_cache.h"
#include "preprocessor/locations/rich_location.h"

class pretty_printer;

struct line_event {
  int start;
  int delta;
};

// One line as edited: its text without terminator and whole lines
// inserted before it.
struct edited_line {
  int line_num;
  std::string content;
  std::vector<line_event> events;
  std::vector<std::string> predecessors;

  bool changed_p() const { return !events.empty(); }
  bool apply_fixit(int start, int next, const char *text, size_t len);
};

struct edited_file {
  std::string filename;
  std::map<int, edited_line> lines;
  int num_lines; // of the unedited file; -1 until counted
};

class edit_context {
public:
  explicit edit_context(file_cache &fc) : m_file_cache(fc), m_valid(true) {}

  void add_fixits(rich_location *richloc);
  // New strings (free them), or null once any fix-it was refused.
  char *get_content(const char *filename);
  char *generate_diff(bool show_filenames);
  int get_effective_column(const char *filename, int line, int column);
  void print_diff(pretty_printer *pp, bool show_filenames);

private:
  bool apply_fixit(const fixit_hint *hint);
  edited_file &get_or_insert_file(const char *filename);
  int get_num_lines(edited_file &file);
  bool get_file_content(edited_file &file, std::string *out);
  void print_file_diff(edited_file &file, pretty_printer *pp, bool show_filenames);

  file_cache &m_file_cache;
  bool m_valid;
  std::map<std::string, edited_file> m_files;
};

#endif

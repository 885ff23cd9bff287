// Finding, reading and entering source files: include chains and their
// caches, once-only files and guards, precompiled-header candidates.
#ifndef PREPROCESSOR_CPP_FILES_H
#define PREPROCESSOR_CPP_FILES_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

#include "preprocessor/locations/line_map.h"

struct cpp_reader;
struct cpp_dir;
struct cpp_buffer;
struct cpp_hashnode;

struct _cpp_file {
  const char *written_name;
  const char *found_path; // the name itself when not found; null when refused
  const char *pch_path;
  const char *dir_part; // of found_path, up to its last "/"; made on first use
  _cpp_file *next_in_list;
  const unsigned char *text;
  const unsigned char *text_block;
  const cpp_hashnode *guard_macro;
  cpp_dir *search_dir; // where the search is or ended
  struct stat stat_info;
  int descriptor;
  int error_code;
  unsigned short entry_count;
  bool is_once_only;
  bool no_read;
  bool text_valid;
  bool is_preinclude;
  bool error_deferred;
  signed int unit_kind : 2; // +1 header unit, -1 ordinary, 0 undecided
};

enum include_type {
  IT_INCLUDE = 0,
  IT_INCLUDE_NEXT = 1,
  IT_IMPORT = 2,
  IT_CMDLINE = 3,
  IT_DEFAULT = 4,
  IT_MAIN = 5,
  IT_MAIN_INJECT = 6
};

enum _cpp_find_file_kind {
  _cpp_FFK_NORMAL = 0,
  _cpp_FFK_FAKE = 1,
  _cpp_FFK_OPTIONAL = 2,
  _cpp_FFK_HAS_INCLUDE = 3
};

void cpp_set_include_chains(cpp_reader *pfile, cpp_dir *quote, cpp_dir *bracket,
                            int quote_ignores_source_dir);

_cpp_file *_cpp_find_file(cpp_reader *pfile, const char *fname, cpp_dir *start_dir,
                          int angle_brackets, _cpp_find_file_kind kind, location_t loc);
bool _cpp_find_failed(_cpp_file *file);
bool _cpp_stack_file(cpp_reader *pfile, _cpp_file *file, include_type type,
                     location_t loc);
bool _cpp_stack_include(cpp_reader *pfile, const char *fname, int angle_brackets,
                        include_type type, location_t loc);
bool cpp_push_include(cpp_reader *pfile, const char *fname);
bool cpp_push_default_include(cpp_reader *pfile, const char *fname);
void _cpp_mark_file_once_only(cpp_reader *pfile, _cpp_file *file);
void _cpp_pop_file_buffer(cpp_reader *pfile, _cpp_file *file,
                          const unsigned char *to_free);
// Where a name would be searched from; null (reported unless QUIET) when
// there is no chain.
cpp_dir *search_path_head(cpp_reader *pfile, const char *fname, int angle_brackets,
                          include_type type, bool quiet);

const char *_cpp_find_header_unit(cpp_reader *pfile, const char *name,
                                  bool angle_brackets, location_t loc);
const char *cpp_probe_header_unit(cpp_reader *pfile, const char *name,
                                  bool angle_brackets, location_t loc);
bool _cpp_has_header(cpp_reader *pfile, const char *fname, int angle_brackets,
                     include_type type);
bool cpp_included(cpp_reader *pfile, const char *fname);
bool cpp_included_before(cpp_reader *pfile, const char *fname, location_t loc);
int _cpp_compare_file_date(cpp_reader *pfile, const char *fname, int angle_brackets);
_cpp_file *_cpp_fake_include(cpp_reader *pfile, const char *fname);

void cpp_make_system_header(cpp_reader *pfile, int syshdr, int externc);
void cpp_retrofit_as_include(cpp_reader *pfile);
void cpp_change_file(cpp_reader *pfile, lc_reason reason, const char *new_name);
void _cpp_report_missing_guards(cpp_reader *pfile);

bool _cpp_save_file_entries(cpp_reader *pfile, FILE *fp);
bool _cpp_read_file_entries(cpp_reader *pfile, FILE *f);

void _cpp_init_files(cpp_reader *pfile);
void _cpp_cleanup_files(cpp_reader *pfile);
void cpp_clear_file_cache(cpp_reader *pfile);

const char *_cpp_get_file_name(_cpp_file *file);
struct stat *_cpp_get_file_stat(_cpp_file *file);
const char *cpp_get_path(_cpp_file *file);
cpp_dir *cpp_get_dir(_cpp_file *file);
cpp_buffer *cpp_get_buffer(cpp_reader *pfile);
_cpp_file *cpp_get_file(cpp_buffer *buffer);
cpp_buffer *cpp_get_prev(cpp_buffer *buffer);

// A file read without a reader: the block to free, the UTF-8 text after any
// byte-order mark, its length; all null and 0 on failure.
struct cpp_converted_text {
  char *to_free;
  const char *data;
  size_t len;
};
// An empty path reads standard input.
cpp_converted_text cpp_get_converted_source(const char *path, const char *input_charset);

#endif

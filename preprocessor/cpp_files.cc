// Include search along the chains with a cache per name, once-only files
// and include guards, reading and converting files, precompiled-header
// candidates and the file-entries record.
#include "preprocessor/cpp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "preprocessor/charset_convert.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/mkdeps.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/filenames.h"
#include "support/hashtab.h"
#include "support/md5.h"
#include "support/platform/region_map.h"

// One lookup of a name from one directory (a file), or a directory made
// by the file layer (origin_dir null).
struct file_cache_entry {
  // Entries stored under the same name are chained here, newest first, and search_cache walks this
  // chain comparing origin_dir.
  file_cache_entry *bucket_next;
  // For a file entry, this is the directory the lookup started from (start_dir or a chain head
  // that was passed), and it is the key search_cache matches by pointer. A null value marks a
  // directory entry in dir_cache.
  cpp_dir *origin_dir;
  // The location of the lookup that created this entry. cpp_included_before keeps only entries
  // whose location is at or before the one it is given.
  location_t lookup_location;
  // Which member is live depends on origin_dir. entry_name and add_cache_entry both test it the
  // same way.
  union {
    _cpp_file *file;
    cpp_dir *dir;
  } u;
};

// Cache entries are handed out from fixed blocks of 127 and are never freed one by one. Blocks are
// chained newest first and released together in _cpp_cleanup_files.
struct file_cache_entry_pool {
  // The count of entries already handed out from this block, from 0 to 127.
  size_t used;
  file_cache_entry_pool *next;
  file_cache_entry entries[127];
};

// The file-entries record of a precompiled header.
struct pchf_entry {
  // Byte count of the text the record was made from. It is compared before any digest is computed.
  uint64_t size;
  // The 16-byte MD5 digest of that text.
  unsigned char sum[16];
  // Nonzero when the file was once-only at the time the record was saved.
  unsigned char once_only;
};
struct pchf_data {
  // The number of filled slots in entries, which may be fewer than were allocated.
  uint64_t count;
  // Copied from the saving reader's any_once_only. When it is false, has_unique_contents skips the
  // record for anything but an import.
  bool have_once_only;
  pchf_entry *entries;
};
// The record loaded by the last successful _cpp_read_file_entries call, or null before any.
static pchf_data *pchf;

// File entries are keyed by the name as written and directory entries by their path. That lets
// both caches share one hash function and one compare function.
static const char *entry_name(const file_cache_entry *e) {
  return e->origin_dir ? e->u.file->written_name : e->u.dir->path_name;
}

// Names are hashed as they are compared: without regard to letter case.
static hashval_t cache_entry_hash(const void *p) {
  return filename_hash(entry_name(static_cast<const file_cache_entry *>(p)));
}
static int cache_entry_eq(const void *p, const void *name) {
  return filename_cmp(entry_name(static_cast<const file_cache_entry *>(p)),
                      static_cast<const char *>(name)) == 0;
}

// Hashes the bare string with filename_hash, the same function cache_entry_hash applies to an
// entry's name, so a lookup by string lands in the bucket where entries were stored.
static void **cache_slot(htab *table, const char *name, insert_option insert) {
  return htab_find_slot_with_hash(table, name, filename_hash(name), insert);
}

// When the head block is full, a zeroed block is pushed in front. For example, the 128th request
// allocates a second block and returns its entries[0].
static file_cache_entry *new_cache_entry(cpp_reader *pfile) {
  file_cache_entry_pool *pool = pfile->file_cache_pool;
  if (pool->used == 127) {
    file_cache_entry_pool *fresh =
        static_cast<file_cache_entry_pool *>(xcalloc(1, sizeof(file_cache_entry_pool)));
    fresh->next = pool;
    pfile->file_cache_pool = pool = fresh;
  }
  return &pool->entries[pool->used++];
}

// The new entry goes on the head of the name's bucket chain, so a later search_cache finds it
// before older entries. A null origin stores DIR, otherwise FILE.
static void add_cache_entry(cpp_reader *pfile, htab *table, const char *name,
                            cpp_dir *origin, location_t loc, _cpp_file *file,
                            cpp_dir *dir) {
  void **slot = cache_slot(table, name, FIND_OR_INSERT);
  file_cache_entry *e = new_cache_entry(pfile);
  e->origin_dir = origin;
  e->lookup_location = loc;
  if (origin)
    e->u.file = file;
  else
    e->u.dir = dir;
  e->bucket_next = static_cast<file_cache_entry *>(*slot);
  *slot = e;
}

// Returns the first entry whose origin is exactly START_DIR, or null for an empty chain or no
// match.
static file_cache_entry *search_cache(file_cache_entry *e, const cpp_dir *start_dir) {
  for (; e; e = e->bucket_next)
    if (e->origin_dir == start_dir)
      return e;
  return nullptr;
}

// A descriptor of -1 means not opened. found_path stays null until a directory is tried.
static _cpp_file *make_cpp_file(cpp_dir *dir, const char *fname) {
  _cpp_file *file = static_cast<_cpp_file *>(xcalloc(1, sizeof(_cpp_file)));
  file->descriptor = -1;
  file->search_dir = dir;
  file->written_name = xstrdup(fname);
  return file;
}

// found_path may alias written_name after a miss in find_file_in_dir, so only a separately
// allocated path is freed. The file takes ownership of PATH.
static void set_found_path(_cpp_file *file, const char *path) {
  if (file->found_path != file->written_name)
    free(const_cast<char *>(file->found_path));
  file->found_path = path;
}

// Descriptor 0 comes from the empty path in open_file and is left open here.
static void destroy_cpp_file(_cpp_file *file) {
  free(const_cast<unsigned char *>(file->text_block));
  set_found_path(file, nullptr);
  free(const_cast<char *>(file->written_name));
  free(const_cast<char *>(file->dir_part));
  free(const_cast<char *>(file->pch_path));
  if (file->descriptor > 0)
    close(file->descriptor);
  free(file);
}

// Directories made here are kept by name in dir_cache; a new one chains on
// to the quote chain.
static cpp_dir *make_cpp_dir(cpp_reader *pfile, const char *dir_name, int sysp) {
  // FIND_ONLY yields null for a name never stored, so probing does not create an empty slot. Only
  // entries with a null origin hold directories.
  void **slot = cache_slot(pfile->dir_cache, dir_name, FIND_ONLY);
  if (slot)
    for (file_cache_entry *e = static_cast<file_cache_entry *>(*slot); e;
         e = e->bucket_next)
      if (!e->origin_dir)
        return e->u.dir;
  cpp_dir *dir = static_cast<cpp_dir *>(xcalloc(1, sizeof(cpp_dir)));
  // Chaining onto the quote chain means a search that starts here goes on through every quote
  // directory after a miss.
  dir->next_dir = pfile->quote_chain;
  dir->path_name = xstrdup(dir_name);
  dir->path_len = static_cast<unsigned int>(strlen(dir_name));
  dir->system_level = static_cast<unsigned char>(sysp);
  // The entry is keyed by the copy in path_name, which lives as long as the directory.
  // free_dir_entry releases it.
  add_cache_entry(pfile, pfile->dir_cache, dir->path_name, nullptr, 0, nullptr, dir);
  return dir;
}

// The prefix of found_path up to and including the last separator, computed once and cached in
// dir_part. For example, "src/a/b.h" gives "src/a/", and a bare "b.h" gives "".
static const char *dir_name_of_file(_cpp_file *file) {
  if (!file->dir_part) {
    const char *base = lbasename(file->found_path);
    file->dir_part =
        xstrndup(file->found_path, static_cast<size_t>(base - file->found_path));
  }
  return file->dir_part;
}

// BRACKET is looked for inside the quote chain. If the walk never meets it, bracket_chain stays
// equal to QUOTE. Every quote directory gets its length recomputed and its name map reset.
void cpp_set_include_chains(cpp_reader *pfile, cpp_dir *quote, cpp_dir *bracket,
                            int quote_ignores_source_dir) {
  pfile->quote_chain = pfile->bracket_chain = quote;
  pfile->quote_skips_own_dir = quote_ignores_source_dir != 0;
  for (cpp_dir *dir = quote; dir; dir = dir->next_dir) {
    if (dir == bracket)
      pfile->bracket_chain = bracket;
    dir->path_len = static_cast<unsigned int>(strlen(dir->path_name));
    dir->remap_table = nullptr;
    dir->remap_read = false;
  }
}

// Directory name, a "/" unless the name is empty or ends in one, file name.
static char *append_file_to_dir(const char *fname, const cpp_dir *dir) {
  // For example, directory "inc" or "inc/" with "x.h" gives "inc/x.h", and an empty directory
  // gives "x.h".
  std::string path(dir->path_name, dir->path_len);
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += fname;
  return xstrdup(path.c_str());
}

// One word of a name-map file, up to a blank; the buffer starts at 20
// characters and doubles.
static char *read_filename_string(int ch, FILE *f) {
  // One byte is always kept spare for the terminator. After 19 characters set reaches len - 1, and
  // the buffer doubles to 40.
  size_t len = 20, set = 0;
  char *s = static_cast<char *>(xmalloc(len));
  while (ch != EOF && !(ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' ||
                        ch == '\f' || ch == '\v')) {
    if (set == len - 1) {
      len *= 2;
      s = static_cast<char *>(xrealloc(s, len));
    }
    s[set++] = static_cast<char>(ch);
    ch = getc(f);
  }
  s[set] = '\0';
  // The blank is pushed back so the caller's next getc sees the separator.
  if (ch != EOF)
    ungetc(ch, f);
  return s;
}

// Reads "from to" pairs, one per line, from the map file in this directory. The table is a flat
// list of pairs ended by a null. A missing file still leaves an empty table marked read, so it is
// not tried again.
static void read_name_map(cpp_dir *dir) {
  size_t room = 9, count = 0;
  const char **map = static_cast<const char **>(xmalloc(room * sizeof(char *)));
  char *name = append_file_to_dir("header.tolvar", dir);
  FILE *f = fopen(name, "r");
  free(name);
  if (f) {
    int ch;
    while ((ch = getc(f)) != EOF) {
      if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v')
        continue;
      // Growing when count + 2 reaches room keeps space for both strings of the pair plus the
      // final null.
      if (count + 2 >= room) {
        room += 8;
        map = static_cast<const char **>(xrealloc(map, room * sizeof(char *)));
      }
      map[count] = read_filename_string(ch, f);
      while ((ch = getc(f)) != EOF && (ch == ' ' || ch == '\t'))
        ;
      char *to = read_filename_string(ch, f);
      // A target starting with '/' is kept as is; any other is made relative to this directory.
      if (to[0] == '/') {
        map[count + 1] = to;
      } else {
        map[count + 1] = append_file_to_dir(to, dir);
        free(to);
      }
      count += 2;
      // Anything after the second word on a line is skipped.
      while ((ch = getc(f)) != '\n' && ch != EOF)
        ;
    }
    fclose(f);
  }
  map[count] = nullptr;
  dir->remap_table = map;
  dir->remap_read = true;
}

// Only a table made by read_name_map is released, including every string up to the null.
static void free_name_map(cpp_dir *dir) {
  if (!dir->remap_read)
    return;
  for (size_t i = 0; dir->remap_table[i]; i++)
    free(const_cast<char *>(dir->remap_table[i]));
  free(dir->remap_table);
  dir->remap_table = nullptr;
  dir->remap_read = false;
}

// The name-map replacement for the file in its search directory, trying
// each leading directory component in turn.
static char *remap_filename(cpp_reader *pfile, _cpp_file *file) {
  // For a written name "sys/x.h" in "inc", the map of "inc" is searched for "sys/x.h" first. Then
  // a directory "inc/sys/" is made and its own map is searched for "x.h".
  cpp_dir *dir = file->search_dir;
  const char *fname = file->written_name;
  for (;;) {
    if (!dir->remap_read)
      read_name_map(dir);
    for (size_t i = 0; dir->remap_table[i]; i += 2)
      if (strcmp(dir->remap_table[i], fname) == 0)
        return xstrdup(dir->remap_table[i + 1]);
    // An absolute name cannot be split into a further directory.
    if (fname[0] == '/')
      return nullptr;
    const char *p = strchr(fname, '/');
    // A name with no slash, or with a leading one, leaves nothing to strip.
    if (!p || p == fname)
      return nullptr;
    std::string new_dir(dir->path_name, dir->path_len);
    if (!new_dir.empty() && new_dir.back() != '/')
      new_dir += '/';
    new_dir.append(fname, static_cast<size_t>(p - fname + 1));
    // make_cpp_dir returns the cached directory on later calls, so each component's map is read
    // only once.
    dir = make_cpp_dir(pfile, new_dir.c_str(), dir->system_level);
    fname = p + 1;
  }
}

// A directory counts as not found; so does a path through a plain file.
static bool open_file(_cpp_file *file) {
  // An empty found path stands for standard input: descriptor 0 is used instead of calling open.
  if (file->found_path[0] == '\0')
    file->descriptor = 0;
  else
    file->descriptor = open(file->found_path, O_RDONLY | O_NOCTTY | O_CLOEXEC, 0666);
  if (file->descriptor != -1) {
    if (fstat(file->descriptor, &file->stat_info) == 0) {
      // A directory is reported as ENOENT, so the search moves on to the next directory.
      if (!S_ISDIR(file->stat_info.st_mode)) {
        file->error_code = 0;
        return true;
      }
      errno = ENOENT;
    }
    // close may overwrite errno, so it is saved to let error_code reflect the open or fstat
    // failure.
    int saved = errno;
    if (file->descriptor > 0)
      close(file->descriptor);
    file->descriptor = -1;
    errno = saved;
  } else if (errno == ENOTDIR) {
    errno = ENOENT;
  }
  file->error_code = errno;
  return false;
}

static void open_file_failed(cpp_reader *pfile, _cpp_file *file, int angle_brackets,
                             location_t loc) {
  int sysp = pfile->line_table && pfile->line_table->highest_line > 1 && pfile->buffer
                 ? pfile->buffer->sysp
                 : 0;
  // Dependencies print when dep_output_style exceeds a threshold: 0 for a quoted include from
  // non-system code, 1 otherwise. For example, style 1 with an angle-bracket include gives false.
  bool print_dep = pfile->opts.dep_output_style > (angle_brackets || sysp != 0 ? 1 : 0);
  const char *name = file->found_path ? file->found_path : file->written_name;
  errno = file->error_code;
  // A missing file under dep_keep_missing is recorded as a dependency. It is fatal only when
  // dep_needs_output is set.
  if (print_dep && pfile->opts.dep_keep_missing && errno == ENOENT) {
    if (!pfile->deps)
      pfile->deps = deps_init();
    deps_add_dep(pfile->deps, file->written_name);
    if (pfile->opts.dep_needs_output)
      cpp_errno_filename(pfile, LEVEL_FATAL, name, loc);
  } else if (pfile->opts.dep_output_style && !print_dep &&
             !pfile->opts.dep_needs_output) {
    // Dependency output was requested but this header is not one that prints, so the failure is
    // only a warning.
    cpp_errno_filename(pfile, LEVEL_WARNING, name, loc);
  } else {
    cpp_errno_filename(pfile, LEVEL_FATAL, name, loc);
  }
}

// Reads the open file whole; PFILE null reports nothing.
static bool read_file_guts(cpp_reader *pfile, _cpp_file *file, location_t loc,
                           const char *input_charset) {
  // A block device is refused before any read is attempted.
  if (S_ISBLK(file->stat_info.st_mode)) {
    if (pfile)
      cpp_error_at(pfile, LEVEL_ERROR, loc, "%s is a block device", file->found_path);
    return false;
  }
  bool regular = S_ISREG(file->stat_info.st_mode);
  // A regular file is sized by st_size. Anything else starts at 8192 bytes and doubles as it
  // fills.
  size_t size = regular ? static_cast<size_t>(file->stat_info.st_size) : 8192;
  // The 16 extra bytes are part of the allocated size passed to _cpp_convert_input.
  unsigned char *buf = static_cast<unsigned char *>(xmalloc(size + 16));
  // A large file's text is read and cleaned in place page after page.
  region_advise_huge_block(buf, size + 16);
  size_t total = 0;
  ssize_t count;
  while ((count = read(file->descriptor, buf + total, size - total)) > 0) {
    total += static_cast<size_t>(count);
    // A regular file stops at its stat size. A pipe that fills 8192 bytes grows to 16384 and keeps
    // reading.
    if (total == size) {
      if (regular)
        break;
      size *= 2;
      buf = static_cast<unsigned char *>(xrealloc(buf, size + 16));
      region_advise_huge_block(buf, size + 16);
    }
  }
  if (count < 0) {
    if (pfile)
      cpp_errno_filename(pfile, LEVEL_ERROR, file->found_path, loc);
    free(buf);
    return false;
  }
  if (pfile && regular && total != size)
    cpp_error_at(pfile, LEVEL_WARNING, loc, "%s is shorter than expected",
                 file->found_path);
  size_t text_size;
  // The conversion takes over buf, stores the block to free in text_block, and returns the text
  // with its length. A null result means failure.
  unsigned char *text = _cpp_convert_input(pfile, input_charset, buf, size + 16, total,
                                           &file->text_block, &text_size);
  if (!text)
    return false;
  file->text = text;
  // From here on, st_size holds the converted length. Digests, size comparisons and buffer lengths
  // all use it.
  file->stat_info.st_size = static_cast<off_t>(text_size);
  file->text_valid = true;
  return true;
}

// Text that is already valid needs no work. A previous read failure or lookup error returns false
// without a second report.
static bool read_file(cpp_reader *pfile, _cpp_file *file, location_t loc) {
  if (file->text_valid)
    return true;
  if (file->no_read || file->error_code)
    return false;
  if (file->descriptor == -1 && !open_file(file)) {
    open_file_failed(pfile, file, 0, loc);
    return false;
  }
  // no_read records a failed read so later calls stop at once. The descriptor is closed whatever
  // the outcome.
  file->no_read = !read_file_guts(pfile, file, loc, pfile->opts.input_charset);
  if (file->descriptor > 0)
    close(file->descriptor);
  file->descriptor = -1;
  return !file->no_read;
}

// found_path is pointed at the candidate only so open_file opens it, then restored. On success the
// descriptor stays open for load_pch in _cpp_stack_file.
static bool validate_pch(cpp_reader *pfile, _cpp_file *file, const char *pchname) {
  const char *saved = file->found_path;
  file->found_path = pchname;
  bool valid = false;
  if (open_file(file)) {
    valid = pfile->cb.check_pch(pfile, pchname, file->descriptor);
    if (!valid) {
      close(file->descriptor);
      file->descriptor = -1;
    }
  }
  file->found_path = saved;
  // Prints one dot per include level beyond the first, then '!' for a valid candidate or 'x' for
  // an invalid one.
  if (pfile->opts.show_includes) {
    for (unsigned int i = 1; pfile->line_table && i < pfile->line_table->depth; i++)
      putc('.', stderr);
    fprintf(stderr, "%c %s\n", valid ? '!' : 'x', pchname);
  }
  return valid;
}

// Tries the header's ".pek" file or the candidates in its ".pek" directory.
static bool pch_open_file(cpp_reader *pfile, _cpp_file *file, bool *invalid_pch) {
  // An empty written name is standard input, and without a check_pch callback no candidate can be
  // judged.
  if (file->written_name[0] == '\0' || !pfile->cb.check_pch)
    return false;
  // Only implicit preincludes may come before a precompiled header.
  for (_cpp_file *f = pfile->files_list; f && f != pfile->main_source;
       f = f->next_in_list)
    if (!f->is_preinclude)
      return false;
  // For example, found path "inc/a.h" looks for "inc/a.h.pek".
  std::string pchname = std::string(file->found_path) + ".pek";
  struct stat st;
  if (stat(pchname.c_str(), &st) != 0)
    return false;
  bool valid = false;
  std::string chosen;
  // Directory members are tried in readdir order, and the first one check_pch accepts is chosen.
  if (S_ISDIR(st.st_mode)) {
    if (DIR *d = opendir(pchname.c_str())) {
      while (dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
          continue;
        chosen = pchname + "/" + e->d_name;
        if ((valid = validate_pch(pfile, file, chosen.c_str())))
          break;
      }
      closedir(d);
    }
  } else {
    chosen = pchname;
    valid = validate_pch(pfile, file, pchname.c_str());
  }
  // invalid_pch is only ever set here, never cleared, so it gathers over every directory tried and
  // _cpp_find_file reports it once.
  if (valid)
    file->pch_path = xstrdup(chosen.c_str());
  else
    *invalid_pch = true;
  return valid;
}

// missing_paths holds full paths already found absent, so a repeated lookup skips the open.
static bool missing_path_p(cpp_reader *pfile, const char *path) {
  return htab_find_with_hash(pfile->missing_paths, path, filename_hash(path)) != nullptr;
}

static void note_missing_path(cpp_reader *pfile, const char *path) {
  void **slot = cache_slot(pfile->missing_paths, path, FIND_OR_INSERT);
  // Duplicates are ignored. Copies live on the obstack and are released together in cleanup.
  if (!*slot)
    *slot = obstack_copy0(&pfile->missing_paths_ob, path, strlen(path));
}

// True when the search ends in this directory (found, or failed in a way
// that is reported at once).
static bool find_file_in_dir(cpp_reader *pfile, _cpp_file *file, bool *invalid_pch,
                             location_t loc) {
  // The path comes from the name map when remapping is on, otherwise from the directory's
  // path_builder, and failing that from plain joining.
  cpp_dir *dir = file->search_dir;
  char *path = nullptr;
  if (pfile->opts.remap_names)
    path = remap_filename(pfile, file);
  if (!path) {
    if (dir->path_builder)
      path = dir->path_builder(file->written_name, dir);
    else
      path = append_file_to_dir(file->written_name, dir);
  }
  // A null path from path_builder means this directory offers nothing for the name.
  if (!path) {
    set_found_path(file, nullptr);
    file->error_code = ENOENT;
    return false;
  }
  // In system directories the canonical path replaces the built one only when it is strictly
  // shorter.
  if (dir->system_level && pfile->opts.canonical_system_paths) {
    char *canon = lrealpath(path);
    if (canon && strlen(canon) < strlen(path)) {
      free(path);
      path = canon;
    } else {
      free(canon);
    }
  }
  if (missing_path_p(pfile, path)) {
    free(path);
    file->error_code = ENOENT;
    return false;
  }
  set_found_path(file, path);
  // A precompiled header is tried before the header itself, and a valid one ends the search with
  // pch_path set.
  if (pch_open_file(pfile, file, invalid_pch))
    return true;
  if (open_file(file))
    return true;
  // Errors other than not-found end the search here and are reported at once.
  if (file->error_code != ENOENT) {
    open_file_failed(pfile, file, 0, loc);
    return true;
  }
  note_missing_path(pfile, path);
  // After a miss, found_path aliases written_name, which set_found_path will not free.
  set_found_path(file, file->written_name);
  return false;
}

// Lookups are cached per name and starting directory. A miss walks next_dir links, calls
// header_missing at the end, and reuses a cached result when the walk reaches a chain head already
// searched from.
_cpp_file *_cpp_find_file(cpp_reader *pfile, const char *fname, cpp_dir *start_dir,
                          int angle_brackets, _cpp_find_file_kind kind, location_t loc) {
  if (!start_dir) {
    cpp_error_at(pfile, LEVEL_INTERNAL, loc, "NULL directory in find_file");
    // Nothing to search: the lookup fails like one that found nothing.
    static cpp_dir no_dir;
    start_dir = &no_dir;
    kind = _cpp_FFK_FAKE;
  }
  void **slot = cache_slot(pfile->file_cache, fname, FIND_ONLY);
  file_cache_entry *chain = slot ? static_cast<file_cache_entry *>(*slot) : nullptr;
  if (file_cache_entry *e = search_cache(chain, start_dir)) {
    _cpp_file *file = e->u.file;
    // An error held back by a __has_include lookup is reported on the first normal lookup, and
    // only once.
    if (kind == _cpp_FFK_NORMAL && file->error_deferred) {
      open_file_failed(pfile, file, angle_brackets, loc);
      file->error_deferred = false;
    }
    return file;
  }

  _cpp_file *file = make_cpp_file(start_dir, fname);
  // Optional lookups mark the file as a preinclude. Otherwise it inherits the flag from the
  // including buffer's file.
  if (kind == _cpp_FFK_OPTIONAL)
    file->is_preinclude = true;
  else if (pfile->buffer && pfile->buffer->file)
    file->is_preinclude = pfile->buffer->file->is_preinclude;

  bool from_cache = false, saw_bracket = false, saw_quote = false, invalid_pch = false;
  cpp_dir *found_in_cache = nullptr;
  if (kind == _cpp_FFK_FAKE) {
    // A fake file is cached like any other but is never read.
    file->no_read = true;
  } else {
    for (;;) {
      if (find_file_in_dir(pfile, file, &invalid_pch, loc))
        break;
      file->search_dir = file->search_dir->next_dir;
      if (!file->search_dir) {
        const char *path;
        // header_missing may supply a path and set search_dir. If that path opens, the file is
        // returned at once.
        if (pfile->cb.header_missing &&
            (path = pfile->cb.header_missing(pfile, fname, &file->search_dir))) {
          set_found_path(file, xstrdup(path));
          if (open_file(file)) {
            // Not cached: the answer may depend on the including file.
            file->next_in_list = pfile->files_list;
            pfile->files_list = file;
            return file;
          }
        }
        if (invalid_pch) {
          cpp_error(pfile, LEVEL_ERROR,
                    "one or more PCH files were found, but they were invalid");
          if (!pfile->opts.invalid_pch_warning)
            cpp_error(pfile, LEVEL_NOTE, "use -Winvalid-pch for more information");
        }
        // Optional lookups, used for default includes, fail silently and leave nothing cached.
        if (kind == _cpp_FFK_OPTIONAL) {
          destroy_cpp_file(file);
          return nullptr;
        }
        // For __has_include the error is only remembered, for _cpp_find_file to report on a later
        // normal lookup.
        if (kind == _cpp_FFK_HAS_INCLUDE)
          file->error_deferred = true;
        else
          open_file_failed(pfile, file, angle_brackets, loc);
        break;
      }
      // Reaching the head of the bracket or quote chain means an earlier lookup that started there
      // may already hold the answer. Any other directory just continues the walk.
      if (file->search_dir == pfile->bracket_chain)
        saw_bracket = true;
      else if (file->search_dir == pfile->quote_chain)
        saw_quote = true;
      else
        continue;
      // On a hit at a chain head, the existing file replaces the half-searched one, which is
      // destroyed.
      if (file_cache_entry *e = search_cache(chain, file->search_dir)) {
        found_in_cache = file->search_dir;
        destroy_cpp_file(file);
        file = e->u.file;
        from_cache = true;
        break;
      }
    }
  }

  // Only a newly made file joins files_list, so each _cpp_file appears there once.
  if (!from_cache) {
    file->next_in_list = pfile->files_list;
    pfile->files_list = file;
  }
  // The result is cached under start_dir, and also under each chain head passed on the way unless
  // that head is start_dir or already held it. For example, a quoted search from the including
  // file's directory that reaches the quote chain also caches under quote_chain.
  add_cache_entry(pfile, pfile->file_cache, file->written_name, start_dir, loc, file,
                  nullptr);
  if (saw_bracket && pfile->bracket_chain != start_dir &&
      pfile->bracket_chain != found_in_cache)
    add_cache_entry(pfile, pfile->file_cache, file->written_name, pfile->bracket_chain,
                    loc, file, nullptr);
  if (saw_quote && pfile->quote_chain != start_dir &&
      pfile->quote_chain != found_in_cache)
    add_cache_entry(pfile, pfile->file_cache, file->written_name, pfile->quote_chain, loc,
                    file, nullptr);
  return file;
}

// Any nonzero error code, not only ENOENT, counts as failed.
bool _cpp_find_failed(_cpp_file *file) { return file->error_code != 0; }

// any_once_only lets has_unique_contents skip the files_list scan while no file is once-only.
void _cpp_mark_file_once_only(cpp_reader *pfile, _cpp_file *file) {
  pfile->any_once_only = true;
  file->is_once_only = true;
}

// The digest covers the converted text, whose length st_size holds after read_file_guts.
static void file_digest(const _cpp_file *file, unsigned char sum[16]) {
  md5_buffer(file->text, static_cast<size_t>(file->stat_info.st_size), sum);
}

// Whether the precompiled header's record holds this file's contents.
static bool check_file_against_entries(_cpp_file *file, bool import) {
  // Sizes are compared first, and the digest is computed at most once per call. A non-import only
  // matches entries that were once-only.
  bool summed = false;
  unsigned char sum[16];
  for (uint64_t i = 0; i < pchf->count; i++) {
    const pchf_entry &e = pchf->entries[i];
    if (e.size != static_cast<uint64_t>(file->stat_info.st_size) ||
        (!import && !e.once_only))
      continue;
    if (!summed) {
      file_digest(file, sum);
      summed = true;
    }
    if (memcmp(e.sum, sum, 16) == 0)
      return true;
  }
  return false;
}

static bool has_unique_contents(cpp_reader *pfile, _cpp_file *file, bool import,
                                location_t loc) {
  // A match in the precompiled header's record means the contents were already seen. A plain
  // include also marks the file once-only so later checks stop at _cpp_stack_file.
  if (pchf && (import || pchf->have_once_only) &&
      check_file_against_entries(file, import)) {
    if (!import)
      _cpp_mark_file_once_only(pfile, file);
    return false;
  }
  // Without any once-only file, nothing can repeat, except through the precompiled record checked
  // above.
  if (!pfile->any_once_only)
    return true;
  for (_cpp_file *f = pfile->files_list; f; f = f->next_in_list) {
    // A candidate must be once-only, or any file for an import, and must have no error and match
    // the modification time and size.
    if (f == file || !(import || f->is_once_only) || f->error_code ||
        f->stat_info.st_mtime != file->stat_info.st_mtime ||
        f->stat_info.st_size != file->stat_info.st_size)
      continue;
    // Text handed to a buffer that is still on the stack is read afresh.
    _cpp_file *ref = f;
    // text_block set without text_valid means the text was handed to a buffer. A fresh file object
    // reads its own copy for the comparison.
    if (f->text_block && !f->text_valid) {
      ref = make_cpp_file(f->search_dir, f->written_name);
      ref->found_path = xstrdup(f->found_path);
    }
    bool same =
        read_file(pfile, ref, loc) && ref->stat_info.st_size == file->stat_info.st_size &&
        memcmp(ref->text, file->text, static_cast<size_t>(file->stat_info.st_size)) == 0;
    if (ref != f)
      destroy_cpp_file(ref);
    if (same)
      return false;
  }
  return true;
}

bool _cpp_stack_file(cpp_reader *pfile, _cpp_file *file, include_type type,
                     location_t loc) {
  // The checks run in order: once-only, then import, then guard macro, then precompiled header.
  // Each of them stops the include without pushing a buffer.
  if (file->is_once_only)
    return false;
  if (type == IT_IMPORT) {
    _cpp_mark_file_once_only(pfile, file);
    // An import of a file already entered is skipped; the mark above stops any later include.
    if (file->entry_count)
      return false;
  }
  // A guard macro recorded at the first pop and now defined means the contents would be skipped
  // anyway.
  if (file->guard_macro && cpp_macro_p(file->guard_macro))
    return false;
  // The precompiled header is loaded instead of the text, with the descriptor validate_pch left
  // open. pch_path is cleared so it is used once.
  if (file->pch_path) {
    if (pfile->cb.load_pch)
      pfile->cb.load_pch(pfile, file->pch_path, file->descriptor, file->found_path);
    free(const_cast<char *>(file->pch_path));
    file->pch_path = nullptr;
    file->descriptor = -1;
    return false;
  }

  cpp_buffer *buffer;
  unsigned char sysp = 0;
  if (pfile->buffer)
    sysp = pfile->buffer->sysp;
  // The buffer's system level is the higher of the including buffer's and the search directory's.
  if (file->search_dir && file->search_dir->system_level > sysp)
    sysp = file->search_dir->system_level;

  char *unit_text = nullptr;
  // unit_kind 0 means undecided, so the translator is asked only once per file and only for these
  // include types.
  if (file->unit_kind == 0 &&
      (type == IT_INCLUDE || type == IT_IMPORT || type == IT_CMDLINE ||
       type == IT_DEFAULT) &&
      pfile->cb.include_translator)
    unit_text =
        pfile->cb.include_translator(pfile, pfile->line_table, loc, file->found_path);
  if (unit_text) {
    // The replacement stands for the header unit, after two newlines.
    static const unsigned char newlines[] = "\n\n";
    cpp_push_buffer(pfile, newlines, 2, true);
    size_t len = strlen(unit_text);
    // The terminator is replaced by a newline that lies past the length given to the buffer.
    unit_text[len] = '\n';
    buffer =
        cpp_push_buffer(pfile, reinterpret_cast<unsigned char *>(unit_text), len, true);
    buffer->to_free = reinterpret_cast<unsigned char *>(unit_text);
    file->unit_kind = 1;
    _cpp_mark_file_once_only(pfile, file);
  } else {
    // -1 records that the file is ordinary text, so the translator is not asked again.
    file->unit_kind = -1;
    if (!read_file(pfile, file, loc))
      return false;
    if (!has_unique_contents(pfile, file, type == IT_IMPORT, loc))
      return false;
    // A file becomes a dependency on its first entry only, with the same threshold as
    // open_file_failed: above 0 for non-system, above 1 for system. The main source is left out
    // under dep_skip_main.
    if (!file->entry_count && pfile->opts.dep_output_style > (sysp != 0 ? 1 : 0) &&
        file->found_path[0] &&
        !(file == pfile->main_source && pfile->opts.dep_skip_main)) {
      if (!pfile->deps)
        pfile->deps = deps_init();
      deps_add_dep(pfile->deps, file->found_path);
    }
    // The buffer now owns the text through to_free. Clearing text_valid tells has_unique_contents
    // to read a private copy.
    file->text_valid = false;
    file->entry_count++;
    buffer = cpp_push_buffer(
        pfile, file->text, static_cast<size_t>(file->stat_info.st_size),
        pfile->opts.preprocessed_input && !pfile->opts.directives_only_mode);
    buffer->file = file;
    buffer->sysp = sysp;
    buffer->to_free = file->text_block;
    // Guard tracking starts fresh for each pushed file. _cpp_pop_file_buffer stores whatever
    // candidate it finds.
    pfile->guard_tracking = true;
    pfile->guard_candidate = nullptr;
  }

  bool decremented = false;
  if (type <= IT_IMPORT && !file->pch_path &&
      pfile->line_table->highest_location != ORDINARY_LOCATION_LIMIT - 1) {
    pfile->line_table->highest_location--;
    decremented = true;
  }
  if (file->unit_kind > 0) {
    // A header unit stays on the including line.
    if (decremented)
      pfile->line_table->highest_line--;
  } else {
    _cpp_do_file_change(pfile, LC_ENTER, file->found_path, type == IT_MAIN_INJECT ? 0 : 1,
                        sysp);
  }
  return true;
}

cpp_dir *search_path_head(cpp_reader *pfile, const char *fname, int angle_brackets,
                          include_type type, bool quiet) {
  // Absolute names are searched only in absolute_dir.
  if (fname[0] == '/')
    return &pfile->absolute_dir;
  _cpp_file *file = pfile->buffer ? pfile->buffer->file : pfile->main_source;
  cpp_dir *dir;
  // include_next resumes after the directory where the current file was found. Brackets start at
  // bracket_chain. A command-line include uses "./". Quoted includes start at the current file's
  // own directory unless quote_skips_own_dir is set.
  if (type == IT_INCLUDE_NEXT && file && file->search_dir &&
      file->search_dir != &pfile->absolute_dir)
    dir = file->search_dir->next_dir;
  else if (angle_brackets)
    dir = pfile->bracket_chain;
  else if (type == IT_CMDLINE)
    return make_cpp_dir(pfile, "./", false);
  else if (pfile->quote_skips_own_dir)
    dir = pfile->quote_chain;
  else if (file)
    return make_cpp_dir(pfile, dir_name_of_file(file),
                        pfile->buffer ? pfile->buffer->sysp : 0);
  else
    dir = pfile->quote_chain;
  // quiet is set by callers that only probe, so a null result is reported only for real includes.
  if (!dir && !quiet)
    cpp_error(pfile, LEVEL_ERROR, "no include path in which to search for %s", fname);
  return dir;
}

// Default includes search as optional, so a missing one returns false without an error.
bool _cpp_stack_include(cpp_reader *pfile, const char *fname, int angle_brackets,
                        include_type type, location_t loc) {
  cpp_dir *dir = search_path_head(pfile, fname, angle_brackets, type, false);
  if (!dir)
    return false;
  _cpp_file *file =
      _cpp_find_file(pfile, fname, dir, angle_brackets,
                     type == IT_DEFAULT ? _cpp_FFK_OPTIONAL : _cpp_FFK_NORMAL, loc);
  if (!file)
    return false;
  return _cpp_stack_file(pfile, file, type, loc);
}

bool cpp_push_include(cpp_reader *pfile, const char *fname) {
  return _cpp_stack_include(pfile, fname, false, IT_CMDLINE,
                            pfile->line_table->highest_line);
}

bool cpp_push_default_include(cpp_reader *pfile, const char *fname) {
  return _cpp_stack_include(pfile, fname, true, IT_DEFAULT,
                            pfile->line_table->highest_line);
}

// The guard candidate is stored only the first time the file is popped. When to_free is the file's
// own text, the file's pointers are cleared so a later read loads it again.
void _cpp_pop_file_buffer(cpp_reader *pfile, _cpp_file *file,
                          const unsigned char *to_free) {
  if (pfile->guard_tracking && !file->guard_macro)
    file->guard_macro = pfile->guard_candidate;
  pfile->guard_tracking = false;
  if (to_free) {
    if (to_free == file->text_block) {
      file->text_block = nullptr;
      file->text = nullptr;
      file->text_valid = false;
    }
    free(const_cast<unsigned char *>(to_free));
  }
}

// The lookup is expected to succeed, since the result is used without a null check. Any open
// descriptor is closed, and the file is marked a once-only header unit.
const char *_cpp_find_header_unit(cpp_reader *pfile, const char *name,
                                  bool angle_brackets, location_t loc) {
  cpp_dir *dir = search_path_head(pfile, name, angle_brackets, IT_INCLUDE, true);
  if (!dir)
    return nullptr;
  _cpp_file *file =
      _cpp_find_file(pfile, name, dir, angle_brackets, _cpp_FFK_NORMAL, loc);
  if (file->descriptor > 0)
    close(file->descriptor);
  file->descriptor = -1;
  file->unit_kind = 1;
  _cpp_mark_file_once_only(pfile, file);
  return file->found_path;
}

const char *cpp_probe_header_unit(cpp_reader *pfile, const char *name,
                                  bool angle_brackets, location_t loc) {
  cpp_dir *dir = search_path_head(pfile, name, angle_brackets, IT_INCLUDE, true);
  if (!dir)
    return nullptr;
  return _cpp_find_file(pfile, name, dir, angle_brackets, _cpp_FFK_NORMAL, loc)
      ->found_path;
}

// Only ENOENT counts as absent: a file found but unreadable still makes this true.
bool _cpp_has_header(cpp_reader *pfile, const char *fname, int angle_brackets,
                     include_type type) {
  cpp_dir *dir = search_path_head(pfile, fname, angle_brackets, type, true);
  if (!dir)
    return false;
  _cpp_file *file =
      _cpp_find_file(pfile, fname, dir, angle_brackets, _cpp_FFK_HAS_INCLUDE, 0);
  return file->error_code != ENOENT;
}

// Null when the name has never been looked up.
static file_cache_entry *cache_chain(cpp_reader *pfile, const char *fname) {
  void **slot = cache_slot(pfile->file_cache, fname, FIND_ONLY);
  return slot ? static_cast<file_cache_entry *>(*slot) : nullptr;
}

// True when any lookup of the name, from any directory, found a file without error.
bool cpp_included(cpp_reader *pfile, const char *fname) {
  for (file_cache_entry *e = cache_chain(pfile, fname); e; e = e->bucket_next)
    if (e->origin_dir && !e->u.file->error_code)
      return true;
  return false;
}

// Ad-hoc locations are reduced to their plain location before being compared with lookup_location.
bool cpp_included_before(cpp_reader *pfile, const char *fname, location_t loc) {
  if (IS_ADHOC_LOC(loc))
    loc = pfile->line_table->get_pure_location(loc);
  for (file_cache_entry *e = cache_chain(pfile, fname); e; e = e->bucket_next)
    if (e->origin_dir && !e->u.file->error_code && e->lookup_location <= loc)
      return true;
  return false;
}

// Returns 1 when the found file is newer than the current buffer's file, 0 when it is not, and -1
// when it cannot be found. pfile->buffer must be non-null.
int _cpp_compare_file_date(cpp_reader *pfile, const char *fname, int angle_brackets) {
  cpp_dir *dir = search_path_head(pfile, fname, angle_brackets, IT_INCLUDE, false);
  if (!dir)
    return -1;
  _cpp_file *file = _cpp_find_file(pfile, fname, dir, angle_brackets, _cpp_FFK_NORMAL, 0);
  if (file->error_code)
    return -1;
  if (file->descriptor > 0) {
    close(file->descriptor);
    file->descriptor = -1;
  }
  return file->stat_info.st_mtime > pfile->buffer->file->stat_info.st_mtime;
}

// A static empty directory gives fake files a cache key that no real search uses.
_cpp_file *_cpp_fake_include(cpp_reader *pfile, const char *fname) {
  static cpp_dir fake_source_dir;
  return _cpp_find_file(pfile, fname, &fake_source_dir, 0, _cpp_FFK_FAKE, 0);
}

void cpp_make_system_header(cpp_reader *pfile, int syshdr, int externc) {
  // The flags are 0 for not system, 1 for a system header, and 2 for a system header with extern
  // C.
  unsigned char flags = syshdr ? static_cast<unsigned char>(1 + (externc != 0)) : 0;
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(pfile->line_table);
  pfile->buffer->sysp = flags;
  // Renaming at the current source line keeps the position and only changes the system flags.
  _cpp_do_file_change(pfile, LC_RENAME, map->to_file,
                      SOURCE_LINE(map, pfile->line_table->highest_line), flags);
}

// The current buffer must be the only one. Its file is given the first quote directory that
// prefixes its path at a separator; for example, "inc" matches "inc/a.h" but not "incl/a.h".
void cpp_retrofit_as_include(cpp_reader *pfile) {
  tolvar_assert(pfile->buffer && !pfile->buffer->prev);
  _cpp_file *file = pfile->buffer->file;
  for (cpp_dir *dir = pfile->quote_chain; dir; dir = dir->next_dir)
    if (dir->path_len &&
        filename_ncmp(dir->path_name, file->found_path, dir->path_len) == 0 &&
        file->found_path[dir->path_len] == '/') {
      file->search_dir = dir;
      if (dir->system_level)
        cpp_make_system_header(pfile, 1, dir->system_level == 2);
      break;
    }
  pfile->guard_tracking = true;
  pfile->guard_candidate = nullptr;
}

void cpp_change_file(cpp_reader *pfile, lc_reason reason, const char *new_name) {
  _cpp_do_file_change(pfile, reason, new_name, 1, 0);
}

// For each name, at most one path is taken: the first file entry entered exactly once with no
// guard and no once-only mark. Returning 1 keeps the traversal going.
static int collect_unguarded(void **slot, void *data) {
  auto *paths = static_cast<std::vector<std::string> *>(data);
  for (file_cache_entry *e = static_cast<file_cache_entry *>(*slot); e;
       e = e->bucket_next) {
    if (!e->origin_dir)
      continue;
    _cpp_file *f = e->u.file;
    if (!f->is_once_only && !f->guard_macro && f->entry_count == 1 && f->found_path) {
      paths->push_back(f->found_path);
      break;
    }
  }
  return 1;
}

void _cpp_report_missing_guards(cpp_reader *pfile) {
  std::vector<std::string> paths;
  htab_traverse(pfile->file_cache, collect_unguarded, &paths);
  // The main file is not a header.
  if (pfile->main_source && pfile->main_source->found_path)
    for (size_t i = 0; i < paths.size(); i++)
      if (paths[i] == pfile->main_source->found_path)
        paths.erase(paths.begin() + static_cast<long>(i--));
  if (paths.empty())
    return;
  // Sorting gives a fixed order regardless of the hash table layout.
  std::sort(paths.begin(), paths.end());
  fputs("Multiple include guards may be useful for:\n", stderr);
  for (auto &p : paths)
    fprintf(stderr, "%s\n", p.c_str());
}

// Little-endian, byte 0 lowest, so the record reads the same on any host.
static void put_le64(unsigned char *p, uint64_t v) {
  for (int i = 0; i < 8; i++)
    p[i] = static_cast<unsigned char>(v >> (8 * i));
}
static uint64_t get_le64(const unsigned char *p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++)
    v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// The record is a 16-byte header (count as LE64, then the any_once_only byte, then zeros) followed
// by one 32-byte entry per file entered: size as LE64, the 16-byte digest, a once-only byte, and
// zero padding.
bool _cpp_save_file_entries(cpp_reader *pfile, FILE *fp) {
  std::vector<std::array<unsigned char, 32>> entries;
  for (_cpp_file *f = pfile->files_list; f; f = f->next_in_list) {
    if (f->no_read || f->error_code || !f->entry_count)
      continue;
    std::array<unsigned char, 32> e{};
    unsigned char sum[16];
    uint64_t size;
    // With the text still held, its digest is taken in memory. Otherwise the file on disk is
    // hashed as a stream, and any open or hash failure aborts the save.
    if (f->text_valid) {
      file_digest(f, sum);
      size = static_cast<uint64_t>(f->stat_info.st_size);
    } else {
      FILE *ff = fopen(f->found_path, "rb");
      if (!ff) {
        cpp_errno_filename(pfile, LEVEL_ERROR, f->found_path, 0);
        return false;
      }
      bool bad = md5_stream(ff, sum) != 0;
      fclose(ff);
      if (bad) {
        cpp_errno_filename(pfile, LEVEL_ERROR, f->found_path, 0);
        return false;
      }
      size = static_cast<uint64_t>(f->stat_info.st_size);
    }
    put_le64(e.data(), size);
    memcpy(e.data() + 8, sum, 16);
    e[24] = f->is_once_only;
    entries.push_back(e);
  }
  // Sorting by bytes makes the record independent of files_list order.
  std::sort(entries.begin(), entries.end());
  std::vector<unsigned char> record(16 + 32 * entries.size());
  put_le64(record.data(), entries.size());
  record[8] = pfile->any_once_only;
  for (size_t i = 0; i < entries.size(); i++)
    memcpy(&record[16 + 32 * i], entries[i].data(), 32);
  return fwrite(record.data(), record.size(), 1, fp) == 1;
}

// The count comes from the file: entries are taken as they arrive, so a
// forged count cannot make us allocate more than the file holds.
bool _cpp_read_file_entries(cpp_reader *, FILE *f) {
  // A short header read fails before anything is allocated.
  unsigned char header[16];
  if (fread(header, 16, 1, f) != 1)
    return false;
  uint64_t count = get_le64(header);
  struct stat st;
  // The check applies only to a regular file with a known position. For example, 1000 bytes left
  // after the header allow at most 31 entries.
  long pos = ftell(f);
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && pos >= 0 &&
      count > static_cast<uint64_t>(st.st_size - pos) / 32)
    return false;
  pchf_data *data = static_cast<pchf_data *>(xcalloc(1, sizeof(pchf_data)));
  data->have_once_only = header[8] != 0;
  size_t alloc = 0;
  for (uint64_t i = 0; i < count; i++) {
    unsigned char raw[32];
    if (fread(raw, 32, 1, f) != 1) {
      free(data->entries);
      free(data);
      return false;
    }
    if (data->count == alloc) {
      // Capacity goes 64, 128, 256 and so on.
      alloc = alloc ? alloc * 2 : 64;
      data->entries =
          static_cast<pchf_entry *>(xrealloc(data->entries, alloc * sizeof(pchf_entry)));
    }
    pchf_entry &e = data->entries[data->count++];
    e.size = get_le64(raw);
    memcpy(e.sum, raw + 8, 16);
    e.once_only = raw[24];
  }
  // An earlier record is released only once the new one has been read completely, so a failed read
  // leaves it in place.
  if (pchf) {
    free(pchf->entries);
    free(pchf);
  }
  pchf = data;
  return true;
}

// All three tables start with 127 slots. file_cache and dir_cache share the entry hash and compare
// functions, while missing_paths hashes plain strings.
void _cpp_init_files(cpp_reader *pfile) {
  pfile->file_cache =
      htab_create_alloc(127, cache_entry_hash, cache_entry_eq, nullptr, xcalloc, free);
  pfile->dir_cache =
      htab_create_alloc(127, cache_entry_hash, cache_entry_eq, nullptr, xcalloc, free);
  pfile->missing_paths =
      htab_create_alloc(127, filename_hash, filename_eq, nullptr, xcalloc, free);
  obstack_specify_allocation(&pfile->missing_paths_ob, 0, 0, xmalloc, free);
  pfile->file_cache_pool =
      static_cast<file_cache_entry_pool *>(xcalloc(1, sizeof(file_cache_entry_pool)));
}

// Only entries with a null origin hold directories made by make_cpp_dir; each is freed with its
// name map and path.
static int free_dir_entry(void **slot, void *) {
  for (file_cache_entry *e = static_cast<file_cache_entry *>(*slot); e;
       e = e->bucket_next)
    if (!e->origin_dir) {
      free_name_map(e->u.dir);
      free(e->u.dir->path_name);
      free(e->u.dir);
    }
  return 1;
}

// Directories are freed through dir_cache before the tables are deleted, since the entries are the
// only record of them. Entry blocks go after the tables that point into them.
void _cpp_cleanup_files(cpp_reader *pfile) {
  htab_traverse(pfile->dir_cache, free_dir_entry, nullptr);
  htab_delete(pfile->file_cache);
  htab_delete(pfile->dir_cache);
  htab_delete(pfile->missing_paths);
  obstack_free(&pfile->missing_paths_ob, nullptr);
  for (file_cache_entry_pool *p = pfile->file_cache_pool, *next; p; p = next) {
    next = p->next;
    free(p);
  }
  for (_cpp_file *f = pfile->files_list, *next; f; f = next) {
    next = f->next_in_list;
    destroy_cpp_file(f);
  }
  // The chains belong to the host; the maps read for them are ours.
  for (cpp_dir *d = pfile->quote_chain; d; d = d->next_dir)
    free_name_map(d);
  free_name_map(&pfile->absolute_dir);
  pfile->file_cache = pfile->dir_cache = pfile->missing_paths = nullptr;
  pfile->file_cache_pool = nullptr;
  pfile->files_list = nullptr;
}

// main_source is cleared because the file it pointed to was destroyed along with files_list.
void cpp_clear_file_cache(cpp_reader *pfile) {
  _cpp_cleanup_files(pfile);
  pfile->main_source = nullptr;
  _cpp_init_files(pfile);
}

const char *_cpp_get_file_name(_cpp_file *file) { return file->written_name; }
// Returns a pointer into the file. After a read, st_size holds the converted text length.
struct stat *_cpp_get_file_stat(_cpp_file *file) {
  return &file->stat_info;
}
const char *cpp_get_path(_cpp_file *file) { return file->found_path; }
cpp_dir *cpp_get_dir(_cpp_file *file) { return file->search_dir; }
cpp_buffer *cpp_get_buffer(cpp_reader *pfile) { return pfile->buffer; }
_cpp_file *cpp_get_file(cpp_buffer *buffer) { return buffer->file; }
cpp_buffer *cpp_get_prev(cpp_buffer *buffer) { return buffer->prev; }

// On success the caller owns to_free. Detaching text_block before destroy_cpp_file keeps the text
// alive. On any failure every field stays zero.
cpp_converted_text cpp_get_converted_source(const char *path, const char *input_charset) {
  cpp_converted_text res = {};
  // The whole path: the base name alone would read a file of that name in
  // the current directory.
  _cpp_file *file = make_cpp_file(nullptr, path);
  file->found_path = xstrdup(path);
  if (open_file(file) && read_file_guts(nullptr, file, 0, input_charset)) {
    res.to_free = reinterpret_cast<char *>(const_cast<unsigned char *>(file->text_block));
    res.data = reinterpret_cast<const char *>(file->text);
    res.len = static_cast<size_t>(file->stat_info.st_size);
    file->text_block = nullptr;
  }
  destroy_cpp_file(file);
  return res;
}

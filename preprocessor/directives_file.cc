// Directives about files and lines: #include, #include_next, #import,
// #line and line markers; and #ident, #sccs, #error and #warning.
#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directive_handlers.h"
#include "preprocessor/interpret_string.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "support/alloc.h"
#include "support/filenames.h"

static const cpp_token *get_token_no_padding(cpp_reader *pfile) {
  for (;;) {
    const cpp_token *token = cpp_get_token(pfile);
    if (token->type != CPP_PADDING)
      return token;
  }
}

// The first token that is not padding, and where the directive names it: a
// token that a macro produced stands at the macro's use, not at its
// definition.
static const cpp_token *get_located_token_no_padding(cpp_reader *pfile,
                                                     location_t *location) {
  for (;;) {
    const cpp_token *token = cpp_get_token_with_location(pfile, location);
    if (token->type != CPP_PADDING) {
      *location = linemap_resolve_location(pfile->line_table, *location,
                                           RESOLVE_TO_EXPANSION_POINT, nullptr);
      return token;
    }
  }
}

static const char *token_text(cpp_reader *pfile, const cpp_token *token) {
  return reinterpret_cast<const char *>(cpp_token_as_text(pfile, token));
}

// The name of a "<" ... ">" sequence, as the tokens were written, with a
// blank where one preceded a token.
static char *glue_header_name(cpp_reader *pfile) {
  size_t capacity = 1024, total_len = 0;
  char *buffer = static_cast<char *>(xmalloc(capacity));
  for (;;) {
    const cpp_token *token = get_token_no_padding(pfile);
    if (token->type == CPP_GREATER)
      break;
    if (token->type == CPP_EOF) {
      cpp_error(pfile, LEVEL_ERROR, "missing terminating > character");
      break;
    }
    size_t len = cpp_token_len(token) + 2; // a blank and the NUL
    if (total_len + len > capacity) {
      capacity = (capacity + len) * 2;
      buffer = static_cast<char *>(xrealloc(buffer, capacity));
    }
    if (token->flags & TF_WHITE_BEFORE)
      buffer[total_len++] = ' ';
    unsigned char *start = reinterpret_cast<unsigned char *>(buffer + total_len);
    total_len += static_cast<size_t>(cpp_spell_token(pfile, token, start, true) - start);
  }
  buffer[total_len] = '\0';
  return buffer;
}

char *_cpp_bracket_include(cpp_reader *pfile) { return glue_header_name(pfile); }

char *parse_include(cpp_reader *pfile, const char *dir, int *pangle_brackets,
                    const cpp_token ***buf, location_t *location) {
  *buf = nullptr;
  const cpp_token *header = get_located_token_no_padding(pfile, location);
  char *fname = nullptr;
  if (header->type == CPP_STRING && header->val.str.text[0] != 'R') {
    // Between the quotes.
    fname = static_cast<char *>(xmalloc(header->val.str.len - 1));
    memcpy(fname, header->val.str.text + 1, header->val.str.len - 2);
    fname[header->val.str.len - 2] = '\0';
    *pangle_brackets = 0;
  } else if (header->type == CPP_HEADER_NAME) {
    // The lexer keeps the name without its "<" and ">".
    fname = xstrdup(reinterpret_cast<const char *>(header->val.str.text));
    *pangle_brackets = 1;
  } else if (header->type == CPP_LESS) {
    // A "<" that a macro produced.
    fname = glue_header_name(pfile);
    *pangle_brackets = 1;
  } else {
    cpp_error(pfile, LEVEL_ERROR, "#%s expects \"FILENAME\" or <FILENAME>", dir);
    return nullptr;
  }

  if (pfile->directive == &dtable[T_PRAGMA]) {
    // The dependency pragma reads the rest of its line itself.
  } else if (pfile->cb.include && pfile->state.save_comments) {
    // The host gets the comments after the name.
    size_t count = 0, alloc = 8;
    const cpp_token **comments =
        static_cast<const cpp_token **>(xmalloc(alloc * sizeof(cpp_token *)));
    for (;;) {
      const cpp_token *token = _cpp_lex_token(pfile);
      if (token->type == CPP_EOF)
        break;
      if (token->type == CPP_COMMENT) {
        if (count + 1 == alloc) {
          alloc *= 2;
          comments = static_cast<const cpp_token **>(
              xrealloc(comments, alloc * sizeof(cpp_token *)));
        }
        comments[count++] = token;
      } else {
        cpp_error(pfile, LEVEL_PEDANTIC, "extra tokens at end of #%s directive", dir);
      }
    }
    comments[count] = nullptr;
    *buf = comments;
  } else {
    check_eol(pfile, true);
  }
  return fname;
}

static bool in_main_source_file(cpp_reader *pfile) {
  return !pfile->opts.main_file_search && pfile->buffer->file == pfile->main_source;
}

static void do_include_common(cpp_reader *pfile, include_type type) {
  const char *dir = reinterpret_cast<const char *>(pfile->directive->name);
  // The newline ending this line starts the next line before the new file
  // is entered.
  pfile->state.save_comments = !pfile->opts.drop_comments;
  pfile->state.in_directive = 2;

  int angle_brackets = 0;
  const cpp_token **comments = nullptr;
  location_t location = 0;
  char *fname = parse_include(pfile, dir, &angle_brackets, &comments, &location);
  if (!fname) {
    free(comments);
    return;
  }
  if (!*fname) {
    cpp_error_at(pfile, LEVEL_ERROR, location, "empty filename in #%s", dir);
  } else if (pfile->line_table->depth >= pfile->opts.include_depth_limit) {
    cpp_error(pfile, LEVEL_ERROR,
              "#include nested depth %u exceeds maximum of %u (use "
              "-fmax-include-depth=DEPTH to increase the maximum)",
              pfile->line_table->depth, pfile->opts.include_depth_limit);
  } else {
    skip_rest_of_line(pfile);
    if (pfile->cb.include)
      pfile->cb.include(pfile, pfile->directive_line, pfile->directive->name, fname,
                        angle_brackets, comments);
    _cpp_stack_include(pfile, fname, angle_brackets, type, location);
  }
  free(fname);
  free(comments);
}

void do_include(cpp_reader *pfile) { do_include_common(pfile, IT_INCLUDE); }

void do_import(cpp_reader *pfile) { do_include_common(pfile, IT_IMPORT); }

void do_include_next(cpp_reader *pfile) {
  include_type type = IT_INCLUDE_NEXT;
  // There is no "next" directory for the main file.
  if (in_main_source_file(pfile)) {
    cpp_error(pfile, LEVEL_WARNING, "#include_next in primary source file");
    type = IT_INCLUDE;
  }
  do_include_common(pfile, type);
}

// Decimal digits, with single "'" separators between them; true when the
// text is not such a number. *WRAPPED is set when the value exceeded 32
// bits.
static bool strtolinenum(const unsigned char *str, size_t len, linenum_type *nump,
                         bool *wrapped) {
  linenum_type reg = 0;
  bool prev_digit = false;
  *wrapped = false;
  for (size_t i = 0; i < len; i++) {
    unsigned char c = str[i];
    if (c == '\'' && prev_digit && i + 1 < len) {
      prev_digit = false;
      continue;
    }
    if (c < '0' || c > '9')
      return true;
    prev_digit = true;
    linenum_type digit = c - '0';
    if (reg > static_cast<linenum_type>(-1) / 10)
      *wrapped = true;
    reg *= 10;
    if (reg > static_cast<linenum_type>(-1) - digit)
      *wrapped = true;
    reg += digit;
  }
  *nump = reg;
  return false;
}

// The contents of a file-name string, kept as long as the identifier table
// (the line table holds on to the name); null when it does not interpret.
static const char *interned_file_name(cpp_reader *pfile, const cpp_token *token) {
  cpp_string s = {0, nullptr};
  if (!cpp_interpret_string_notranslate(pfile, &token->val.str, 1, &s, CPP_STRING))
    return nullptr;
  // S ends in a NUL, not part of the name.
  cpp_hashnode *node = cpp_lookup(
      pfile, s.text,
      static_cast<unsigned int>(strlen(reinterpret_cast<const char *>(s.text))));
  free(const_cast<unsigned char *>(s.text));
  return reinterpret_cast<const char *>(NODE_NAME(node));
}

void do_line(cpp_reader *pfile) {
  line_maps *set = pfile->line_table;
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(set);
  unsigned int map_sysp = map->sysp;
  const char *new_file = map->to_file;
  linenum_type new_lineno = 0;
  bool wrapped = false;
  const linenum_type cap = pfile->opts.c99_rules ? 2147483647 : 32767;

  const cpp_token *token = cpp_get_token(pfile);
  if (token->type != CPP_NUMBER ||
      strtolinenum(token->val.str.text, token->val.str.len, &new_lineno, &wrapped)) {
    if (token->type == CPP_EOF)
      cpp_error(pfile, LEVEL_ERROR, "unexpected end of file after #line");
    else
      cpp_error(pfile, LEVEL_ERROR, "\"%s\" after #line is not a positive integer",
                token_text(pfile, token));
    return;
  }
  if (pfile->opts.pedantic_mode && (new_lineno == 0 || new_lineno > cap || wrapped))
    cpp_error(pfile, LEVEL_PEDANTIC, "line number out of range");
  else if (wrapped)
    cpp_error(pfile, LEVEL_WARNING, "line number out of range");

  token = cpp_get_token(pfile);
  if (token->type == CPP_STRING) {
    if (const char *name = interned_file_name(pfile, token))
      new_file = name;
    check_eol(pfile, true);
  } else if (token->type != CPP_EOF) {
    cpp_error(pfile, LEVEL_ERROR, "\"%s\" is not a valid filename",
              token_text(pfile, token));
    return;
  }
  skip_rest_of_line(pfile);
  _cpp_do_file_change(pfile, LC_RENAME_VERBATIM, new_file, new_lineno, map_sysp);
  set->seen_line_directive = true;
}

// The next flag of a line marker: a digit 1 to 4 above LAST, 4 only after 3
// and 2 only first; 0 at the end of the line or after an error.
static unsigned int read_flag(cpp_reader *pfile, unsigned int last) {
  const cpp_token *token = _cpp_lex_token(pfile);
  if (token->type == CPP_NUMBER && token->val.str.len == 1) {
    unsigned int flag = token->val.str.text[0] - '0';
    if (flag > last && flag <= 4 && (flag != 4 || last == 3) && (flag != 2 || last == 0))
      return flag;
  }
  if (token->type != CPP_EOF)
    cpp_error(pfile, LEVEL_ERROR, "invalid flag \"%s\" in line directive",
              token_text(pfile, token));
  return 0;
}

void do_linemarker(cpp_reader *pfile) {
  line_maps *set = pfile->line_table;
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(set);
  const char *new_file = map->to_file;
  unsigned int new_sysp = map->sysp;
  lc_reason reason = LC_RENAME_VERBATIM;
  linenum_type new_lineno = 0;
  bool wrapped = false;

  // The number was lexed as the directive's name, directly, also when a
  // look-ahead from the end of a macro's expansion reached this line; read
  // it again.
  _cpp_backup_tokens_direct(pfile, 1);
  const cpp_token *token = cpp_get_token(pfile);
  if (token->type != CPP_NUMBER ||
      strtolinenum(token->val.str.text, token->val.str.len, &new_lineno, &wrapped)) {
    cpp_error(pfile, LEVEL_ERROR, "\"%s\" after # is not a positive integer",
              token_text(pfile, token));
    return;
  }

  token = cpp_get_token(pfile);
  if (token->type == CPP_STRING) {
    if (const char *name = interned_file_name(pfile, token))
      new_file = name;
    new_sysp = 0;
    unsigned int flag = read_flag(pfile, 0);
    if (flag == 1) {
      reason = LC_ENTER;
      _cpp_fake_include(pfile, new_file);
      flag = read_flag(pfile, flag);
    } else if (flag == 2) {
      reason = LC_LEAVE;
      flag = read_flag(pfile, flag);
    }
    if (flag == 3) {
      new_sysp = 1;
      flag = read_flag(pfile, flag);
      if (flag == 4)
        new_sysp = 2;
    }
    pfile->buffer->sysp = static_cast<unsigned char>(new_sysp);
    check_eol(pfile, false);
  } else if (token->type != CPP_EOF) {
    cpp_error(pfile, LEVEL_ERROR, "\"%s\" is not a valid filename",
              token_text(pfile, token));
    return;
  }
  skip_rest_of_line(pfile);

  if (reason == LC_LEAVE) {
    // Flag 2 returns to the file that included this one, and only there.
    const line_map_ordinary *from = linemap_included_from_linemap(set, map);
    if (from && !*new_file)
      new_file = from->to_file;
    else if (from && filename_cmp(from->to_file, new_file) != 0)
      from = nullptr;
    if (!from) {
      cpp_warning(pfile, REASON_NONE,
                  "file \"%s\" linemarker ignored due to incorrect nesting", new_file);
      return;
    }
  }
  // The marker's own line belongs to the file before the change.
  set->highest_location--;
  _cpp_do_file_change(pfile, reason, new_file, new_lineno, new_sysp);
  set->seen_line_directive = true;
}

void do_ident(cpp_reader *pfile) {
  const cpp_token *str = cpp_get_token(pfile);
  if (str->type != CPP_STRING)
    cpp_error(pfile, LEVEL_ERROR, "invalid #%s directive", pfile->directive->name);
  else if (pfile->cb.ident)
    pfile->cb.ident(pfile, pfile->directive_line, &str->val.str);
  check_eol(pfile, false);
}

void do_diagnostic(cpp_reader *pfile, cpp_diagnostic_level level,
                   cpp_warning_reason reason, bool print_dir) {
  // The directive's name is the last token lexed.
  location_t src_loc = pfile->cur_token[-1].src_loc;
  const unsigned char *dir_name = print_dir ? pfile->directive->name : nullptr;
  pfile->state.prevent_expansion++;
  unsigned char *line = cpp_output_line_to_string(pfile, dir_name);
  pfile->state.prevent_expansion--;
  if (level == LEVEL_SYSTEM_WARNING)
    cpp_warning_with_line_syshdr(pfile, reason, src_loc, 0, "%s", line);
  else if (level == LEVEL_WARNING)
    cpp_warning_with_line(pfile, reason, src_loc, 0, "%s", line);
  else
    cpp_error_with_line(pfile, level, src_loc, 0, "%s", line);
  free(line);
}

void do_error(cpp_reader *pfile) { do_diagnostic(pfile, LEVEL_ERROR, REASON_NONE, true); }

void do_warning(cpp_reader *pfile) {
  // Shown in system headers too: the author asked for it.
  do_diagnostic(pfile, LEVEL_SYSTEM_WARNING, REASON_HASH_WARNING, true);
}

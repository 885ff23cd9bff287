// The preprocessor's test host. Flags:
//   -lang=ROW (a lang_defaults row name), -ffreestanding
//   -I DIR, -iquote DIR, -isystem DIR, -D NAME[=VALUE], -U NAME, -include FILE
//   -M, -MM, -MF FILE, -MT TARGET, -MQ TARGET, -MP, -MG, -MD (output wanted too)
//   -fdeps-file=FILE (P1689R5), -fpreprocessed, -traditional, -remap, -H,
//   -fno-canonical-system-headers, -dM (print macros, after reading the
//   input unless -E or -P prints it), -files (file and directory changes),
//   -tokens (every token of the input, one a line: type, spelling, flags),
//   -trigraphs, -pedantic, -source-date=N (the host's fixed date), and for
//   the lexer -C (keep comments), -Winvalid-utf8, -Wbidi-chars=any,
//   -Wimplicit-fallthrough=3, -fmodules,
//   -E (preprocessed text, with linemarkers), -P (the same without them),
//   -ftrack-macro-expansion=N, -fmax-include-depth=N, -Wunused-macros,
//   -Wtraditional, -max-includes=N (after N files entered by #include, any
//   further #include is refused as too deep),
//   -Wc90-c99-compat, -Wno-c90-c99-compat,
//   -fdirectives-only (the scan's tasks: text as it stands, a linemarker
//   where printing resumes, a module line's tokens spelled),
//   -line-table-stats (at the end, how the token ranges were kept: packed
//   into their locations or as entries of the ad-hoc table)
// Diagnostics are printed as JSON lines; the dependencies follow the other
// output unless -MF names a file.
#include "tests/preprocessor/cpp_harness.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "preprocessor/avoid_paste.h"
#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/directives.h"
#include "preprocessor/directives_only.h"
#include "preprocessor/exec_charset.h"
#include "preprocessor/lex.h"
#include "preprocessor/locations/line_map_adhoc.h"
#include "preprocessor/locations/rich_location.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/mkdeps.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "preprocessor/traditional.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

// Where the preprocessed text stands: the file and line of the output line
// being written, whether it has tokens yet, the token printed last and the
// padding seen since (whose source decides the blank before the next).
struct text_printer {
  FILE *out;
  bool markers; // -E: linemarkers where the text jumps
  const char *file = nullptr;
  int line = 0;
  bool line_has_tokens = false;
  const cpp_token *prev = nullptr, *source = nullptr;
};

struct harness {
  FILE *out;
  bool failed = false;
  bool fatal = false;
  bool print_files = false;
  // Files #include may still enter; 0 for no limit.
  unsigned long includes_left = 0;
  // Command-line includes not yet entered, and the next one.
  std::vector<std::string> includes;
  size_t next_include = 0;
  text_printer *printer = nullptr; // while preprocessed text is printed
};
harness *current;

// Enters the next command-line include that can be found.
void push_next_include(cpp_reader *pfile) {
  while (current->next_include < current->includes.size() && !current->fatal)
    if (cpp_push_include(pfile, current->includes[current->next_include++].c_str()))
      return;
}

std::string json_string(const std::string &s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

bool on_diagnostic(cpp_reader *pfile, cpp_diagnostic_level level,
                   cpp_warning_reason reason, rich_location *richloc, const char *msgid,
                   va_list *ap) {
  char message[1024];
  vsnprintf(message, sizeof message, msgid, *ap);
  location_t loc = richloc->get_loc();
  const char *file =
      loc ? linemap_get_expansion_filename(pfile->line_table, loc) : nullptr;
  int line = loc ? linemap_get_expansion_line(pfile->line_table, loc) : 0;
  fprintf(current->out,
          "{\"level\": %d, \"reason\": %d, \"file\": %s, \"line\": %d, "
          "\"message\": %s}\n",
          level, reason, file ? json_string(file).c_str() : "null", line,
          json_string(message).c_str());
  if (level == LEVEL_ERROR || level == LEVEL_FATAL || level == LEVEL_INTERNAL)
    current->failed = true;
  if (level == LEVEL_FATAL)
    current->fatal = true;
  return true;
}

// Back at the main file after a command-line include, the next one is
// entered: they are read one after the other, in command-line order.
void on_file_change(cpp_reader *pfile, const line_map_ordinary *map) {
  if (current->print_files && !map)
    fputs("leave\n", current->out);
  if (!map)
    return;
  if (map->reason == LC_ENTER && map->included_from && current->includes_left != 0 &&
      --current->includes_left == 0)
    pfile->opts.include_depth_limit = 0;
  static const char *const reasons[] = {"enter", "leave", "rename", "rename-verbatim"};
  if (current->print_files)
    fprintf(current->out, "%s %s %u sysp=%d\n",
            map->reason < 4 ? reasons[map->reason] : "other",
            map->to_file ? map->to_file : "", map->to_line, map->sysp);
  if (map->reason == LC_LEAVE && !map->included_from)
    push_next_include(pfile);
}

void on_dir_change(cpp_reader *, const char *dir) {
  if (current->print_files)
    fprintf(current->out, "dir %s\n", dir);
}

// A fixed date, so outputs do not change from run to run (-source-date=N).
time_t fixed_date = 1700000000;
time_t source_date(cpp_reader *) { return fixed_date; }
// The host's answers to the __has_ queries: nothing is supported. The host
// reads the operand, "(" to its matching ")", so none of it stays in the
// line. A token other than "(" is taken in its place, as clang takes it;
// an EOF is only peeked and stays. The callbacks are not told the name
// they answer for: __has_cpp_attribute is named as __has_attribute.
int read_query_operand(cpp_reader *pfile, const char *name) {
  const cpp_token *token = cpp_get_token_no_padding(pfile);
  if (token->type != CPP_OPEN_PAREN) {
    cpp_error(pfile, LEVEL_ERROR, "missing '(' after '%s'", name);
    return 0;
  }
  for (unsigned int depth = 1; depth;) {
    token = cpp_get_token_no_padding(pfile);
    if (token->type == CPP_EOF)
      break;
    if (token->type == CPP_OPEN_PAREN)
      depth++;
    else if (token->type == CPP_CLOSE_PAREN)
      depth--;
  }
  return 0;
}
int attribute_query(cpp_reader *pfile, bool std_syntax) {
  return read_query_operand(pfile, std_syntax ? "__has_c_attribute" : "__has_attribute");
}
int builtin_query(cpp_reader *pfile) {
  return read_query_operand(pfile, "__has_builtin");
}
int feature_query(cpp_reader *pfile, bool feature) {
  return read_query_operand(pfile, feature ? "__has_feature" : "__has_extension");
}

const char *const lang_names[] = {
    "FERINC89", "FERINC99",   "FERINC11", "FERINC17",   "FERINC23", "STDC89",
    "STDC94",   "STDC99",     "STDC11",   "STDC17",     "STDC23",   "FERINCXX",
    "CXX98",    "FERINCXX11", "CXX11",    "FERINCXX14", "CXX14",    "FERINCXX17",
    "CXX17",    "FERINCXX20", "CXX20",    "FERINCXX23", "CXX23",    "FERINCXX26",
    "CXX26",    "ASM"};

int collect_macro(cpp_reader *pfile, cpp_hashnode *node, void *data) {
  if (const char *def = reinterpret_cast<const char *>(cpp_macro_definition(pfile, node)))
    static_cast<std::vector<std::string> *>(data)->push_back(def);
  return 1;
}

// Directories of one chain, kept alive for the reader's life.
struct chain {
  std::vector<cpp_dir *> dirs;
  void add(const char *path, unsigned char sysp) {
    cpp_dir *d = static_cast<cpp_dir *>(calloc(1, sizeof(cpp_dir)));
    d->path_name = strdup(path);
    d->system_level = sysp;
    dirs.push_back(d);
  }
  ~chain() {
    for (cpp_dir *d : dirs) {
      free(d->path_name);
      free(d);
    }
  }
};

// Lexes to the end of the input: directives and macros are not acted on.
void print_all_tokens(cpp_reader *pfile, FILE *out) {
  for (;;) {
    const cpp_token *t = _cpp_lex_direct(pfile);
    fputs(token_spellings[t->type].name, out);
    if (TOKEN_SPELL(t) != SK_NONE) {
      fputs(" '", out);
      cpp_output_token(t, out);
      putc('\'', out);
    }
    fprintf(out, " %#x\n", t->flags);
    if (t->type == CPP_EOF)
      break;
  }
}

// Starts the output line of TLINE in TFILE: a jump of more than 8 lines,
// back (after #line), or into another file, is a linemarker (dropped under
// -P, where the jump is one newline); a shorter one is blank lines.
void move_to(text_printer &p, const char *tfile, int tline) {
  // Names from the line table mostly are the same pointer.
  bool new_file = !p.file || !tfile || (p.file != tfile && strcmp(p.file, tfile) != 0);
  if (!new_file && tline == p.line)
    return;
  if (p.line_has_tokens)
    putc('\n', p.out);
  if (new_file || tline - p.line > 8 || tline < p.line) {
    if (p.markers)
      fprintf(p.out, "# %d \"%s\"\n", tline, tfile ? tfile : "");
    else if (p.line_has_tokens)
      putc('\n', p.out);
  } else {
    for (int k = p.line + (p.line_has_tokens ? 1 : 0); k < tline; k++)
      putc('\n', p.out);
  }
  p.file = tfile;
  p.line = tline;
  p.line_has_tokens = false;
  p.prev = nullptr;
}

// Prints T after what the line holds: a blank where the input (or the
// padding standing for it) had white space or where the two tokens would
// otherwise paste. PADDING only records its source.
void print_token(cpp_reader *pfile, text_printer &p, const cpp_token *t) {
  if (t->type == CPP_PADDING) {
    if (!p.source || (!(p.source->flags & TF_WHITE_BEFORE) && !t->val.source))
      p.source = t->val.source;
    return;
  }
  if (p.line_has_tokens) {
    const cpp_token *white = p.source ? p.source : t;
    if ((white->flags & TF_WHITE_BEFORE) || cpp_avoid_paste(pfile, p.prev, t))
      putc(' ', p.out);
  }
  cpp_output_token(t, p.out);
  p.line_has_tokens = true;
  p.prev = t;
  p.source = nullptr;
}

// A pragma the library does not know goes to the output on a line of its
// own, as a compiler's -E passes it on: "#pragma" and the rest of the
// directive (or of the _Pragma string), not macro-expanded.
void print_unknown_pragma(cpp_reader *pfile, location_t loc) {
  text_printer &p = *current->printer;
  move_to(p, linemap_get_expansion_filename(pfile->line_table, loc),
          linemap_get_expansion_line(pfile->line_table, loc));
  if (p.line_has_tokens)
    putc('\n', p.out);
  fputs("#pragma ", p.out);
  p.line_has_tokens = false;
  p.prev = p.source = nullptr;
  for (const cpp_token *t = cpp_get_token(pfile); t->type != CPP_EOF;
       t = cpp_get_token(pfile))
    print_token(pfile, p, t);
  // The text goes on below the pragma's line.
  putc('\n', p.out);
  p.line++;
  p.line_has_tokens = false;
  p.prev = p.source = nullptr;
}

// Where the tokens of one macro map resolve: every token of a map has the
// same expansion point, and a map's tokens mostly print one after another.
// The ordinary map is kept by index: looking ahead for a call's "(" can add
// a map, and the array may move, between two tokens of one macro map.
struct resolved_span {
  location_t lo = 0, hi = 0; // the map's locations
  const line_map_ordinary *map = nullptr;
  size_t map_index = 0;
  location_t point = 0;
};

// Preprocessed text: each token on the line of its expansion point.
void print_preprocessed(cpp_reader *pfile, text_printer &p) {
  line_maps *table = pfile->line_table;
  resolved_span span;
  for (;;) {
    location_t loc;
    const cpp_token *t = cpp_get_token_with_location(pfile, &loc);
    if (t->type == CPP_EOF)
      break;
    if (t->type != CPP_PADDING) {
      location_t caret =
          IS_ADHOC_LOC(loc) ? get_location_from_adhoc_loc(table, loc) : loc;
      if (caret < span.lo || caret >= span.hi) {
        span = resolved_span();
        span.point =
            linemap_resolve_location(table, loc, RESOLVE_TO_EXPANSION_POINT, &span.map);
        if (span.map && caret >= LINEMAPS_MACRO_LOWEST_LOCATION(table)) {
          const line_map_macro *m = linemap_check_macro(linemap_lookup(table, caret));
          span.lo = m->start_location;
          span.hi = m->start_location + m->n_tokens;
          span.map_index = static_cast<size_t>(span.map - table->info_ordinary.maps);
        }
      } else {
        span.map = table->info_ordinary.maps + span.map_index;
      }
      // One resolution gives both the file and the line; a line does not
      // depend on the range bits, so only an ad-hoc point needs its caret.
      const line_map_ordinary *map = span.map;
      location_t point = span.point;
      if (map)
        move_to(p, map->to_file,
                static_cast<int>(SOURCE_LINE(
                    map, IS_ADHOC_LOC(point) ? get_location_from_adhoc_loc(table, point)
                                             : point)));
      else
        move_to(p, nullptr, 0);
    }
    print_token(pfile, p, t);
  }
  if (p.line_has_tokens)
    putc('\n', p.out);
}

// Traditional mode: the output buffer's lines, each on the line it came
// from, with the same linemarker rule as above.
void print_traditional(cpp_reader *pfile, FILE *out, bool markers) {
  const char *file = nullptr;
  int line = 0; // the line the next output line stands on
  while (_cpp_read_logical_line_trad(pfile)) {
    location_t loc = pfile->out.first_line;
    const char *tfile = linemap_get_expansion_filename(pfile->line_table, loc);
    int tline = linemap_get_expansion_line(pfile->line_table, loc);
    bool new_file = !file || !tfile || strcmp(file, tfile) != 0;
    if (new_file || tline - line > 8) {
      if (markers)
        fprintf(out, "# %d \"%s\"\n", tline, tfile ? tfile : "");
      else if (file)
        putc('\n', out);
    } else {
      for (; line < tline; line++)
        putc('\n', out);
    }
    size_t len = static_cast<size_t>(pfile->out.cur - pfile->out.base);
    fwrite(pfile->out.base, 1, len, out);
    putc('\n', out);
    file = tfile;
    line =
        tline + 1 + static_cast<int>(std::count(pfile->out.base, pfile->out.cur, '\n'));
  }
}

// Directives-only scanning: each task as it comes.
struct directives_only_output {
  FILE *out;
  bool at_line_start = true;
  bool after_blank = false;
};

void print_directive_only_task(cpp_reader *pfile, CPP_DO_task task, void *data, ...) {
  directives_only_output &d = *static_cast<directives_only_output *>(data);
  va_list ap;
  va_start(ap, data);
  if (task == CPP_DO_print) {
    va_arg(ap, unsigned);
    const char *text = va_arg(ap, const char *);
    size_t len = va_arg(ap, size_t);
    fwrite(text, 1, len, d.out);
    if (len)
      d.at_line_start = text[len - 1] == '\n';
  } else if (task == CPP_DO_location) {
    location_t loc = va_arg(ap, location_t);
    const char *file = linemap_get_expansion_filename(pfile->line_table, loc);
    if (!d.at_line_start)
      putc('\n', d.out);
    fprintf(d.out, "# %d \"%s\"\n", linemap_get_expansion_line(pfile->line_table, loc),
            file ? file : "");
    d.at_line_start = true;
  } else {
    const cpp_token *t = va_arg(ap, const cpp_token *);
    if (t->type == CPP_PRAGMA_EOL || t->type == CPP_EOF) {
      putc('\n', d.out);
      d.at_line_start = true;
    } else {
      // The keyword's spelling brings its own blank.
      const char *text = reinterpret_cast<const char *>(cpp_token_as_text(pfile, t));
      if (!d.at_line_start && !d.after_blank)
        putc(' ', d.out);
      fputs(text, d.out);
      d.at_line_start = false;
      d.after_blank = *text && text[strlen(text) - 1] == ' ';
    }
  }
  va_end(ap);
}

void print_directives_only(cpp_reader *pfile, FILE *out) {
  directives_only_output d = {out};
  cpp_directive_only_process(pfile, &d, print_directive_only_task);
}

} // namespace

const char *cpp_harness_lang_name(int row) { return lang_names[row]; }

int cpp_harness_run(int argc, const char *const *argv, FILE *out) {
  harness h;
  h.out = out;
  current = &h;
  fixed_date = 1700000000;
  c_lang lang = FERINC17;
  bool hosted = true, print_macros = false, deps_wanted = false, print_tokens = false,
       directives_only = false, line_table_stats = false;
  int print_text = 0; // 1: -E, 2: -P
  struct option_setting {
    std::string flag, value;
  };
  std::vector<option_setting> settings;
  chain quote, bracket, system;
  const char *main_file = nullptr, *deps_file = nullptr, *p1689_file = nullptr;

  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&](const char *flag) -> const char * {
      size_t n = strlen(flag);
      if (a.compare(0, n, flag) != 0)
        return nullptr;
      if (a.size() > n)
        return argv[i] + n;
      return i + 1 < argc ? argv[++i] : nullptr;
    };
    const char *v;
    if (a.rfind("-lang=", 0) == 0) {
      size_t k = 0;
      while (k <= ASM && a.substr(6) != lang_names[k])
        k++;
      if (k > ASM) {
        fprintf(stderr, "unknown language row %s\n", a.c_str() + 6);
        return 2;
      }
      lang = static_cast<c_lang>(k);
    } else if (a == "-ffreestanding") {
      hosted = false;
    } else if (a == "-dM") {
      print_macros = true;
    } else if (a == "-E" || a == "-P") {
      print_text = a == "-E" ? 1 : 2;
    } else if (a == "-fdirectives-only") {
      directives_only = true;
    } else if (a == "-tokens") {
      print_tokens = true;
    } else if (a == "-files") {
      h.print_files = true;
    } else if (a == "-line-table-stats") {
      line_table_stats = true;
    } else if (a == "-M" || a == "-MM" || a == "-MP" || a == "-MG" || a == "-MD" ||
               a == "-fpreprocessed" || a == "-traditional" || a == "-remap" ||
               a == "-H" || a == "-fno-canonical-system-headers" || a == "-trigraphs" ||
               a == "-pedantic" || a == "-C" || a == "-Winvalid-utf8" ||
               a == "-Wbidi-chars=any" || a == "-Wimplicit-fallthrough=3" ||
               a == "-fmodules" || a == "-Wunused-macros" || a == "-Wtraditional" ||
               a == "-Wc90-c99-compat" || a == "-Wno-c90-c99-compat" ||
               a.rfind("-ftrack-macro-expansion=", 0) == 0 ||
               a.rfind("-fmax-include-depth=", 0) == 0) {
      settings.push_back({a, ""});
      deps_wanted |= a == "-M" || a == "-MM";
    } else if (a.rfind("-max-includes=", 0) == 0) {
      h.includes_left = strtoul(argv[i] + 14, nullptr, 10);
    } else if (a.rfind("-source-date=", 0) == 0) {
      fixed_date = static_cast<time_t>(strtoll(argv[i] + 13, nullptr, 10));
    } else if (a.rfind("-fdeps-file=", 0) == 0) {
      p1689_file = argv[i] + 12;
    } else if ((v = value("-MF"))) {
      deps_file = v;
    } else if ((v = value("-MT")) || (v = value("-MQ"))) {
      settings.push_back({a.substr(0, 3), v});
    } else if ((v = value("-iquote"))) {
      quote.add(v, 0);
    } else if ((v = value("-isystem"))) {
      system.add(v, 1);
    } else if ((v = value("-include"))) {
      settings.push_back({"-include", v});
    } else if ((v = value("-I"))) {
      bracket.add(v, 0);
    } else if ((v = value("-D")) || (v = value("-U"))) {
      settings.push_back({a.substr(0, 2), v});
    } else if (a[0] == '-' && a.size() > 1) {
      fprintf(stderr, "unknown flag %s\n", a.c_str());
      return 2;
    } else {
      main_file = argv[i];
    }
  }
  if (!main_file) {
    fputs("no input file\n", stderr);
    return 2;
  }

  // Set up as a compiler for the target sets up its reader: a line table
  // whose locations hold token ranges of up to 31 columns, the types of
  // 64-bit Arm on macOS (a signed 8-bit char, a signed 32-bit wchar_t,
  // little-endian) and, for preprocessed text, the pragmas the library does
  // not know passed on.
  owned_line_table table(5);
  cpp_reader *pfile = cpp_create_reader(lang, nullptr, &table.set);
  cpp_callbacks &cb = pfile->cb;
  cb.diagnostic = on_diagnostic;
  cb.file_change = on_file_change;
  cb.on_dir_change = on_dir_change;
  cb.source_date = source_date;
  cb.attribute_query = attribute_query;
  cb.builtin_query = builtin_query;
  cb.feature_query = feature_query;
  cpp_options &o = pfile->opts;
  o.char_bits = 8;
  o.int_bits = 32;
  o.wchar_bits = 32;
  o.plain_char_unsigned = false;
  o.wchar_unsigned = false;
  o.target_big_endian = false;
  for (auto &s : settings) {
    if (s.flag == "-M")
      o.dep_output_style = 2;
    else if (s.flag == "-MM")
      o.dep_output_style = 1;
    else if (s.flag == "-MP")
      o.dep_phony_rules = true;
    else if (s.flag == "-MG")
      o.dep_keep_missing = true;
    else if (s.flag == "-MD")
      o.dep_needs_output = true;
    else if (s.flag == "-fpreprocessed")
      o.preprocessed_input = true;
    else if (s.flag == "-traditional")
      o.traditional_mode = true;
    else if (s.flag == "-remap")
      o.remap_names = true;
    else if (s.flag == "-H")
      o.show_includes = true;
    else if (s.flag == "-fno-canonical-system-headers")
      o.canonical_system_paths = false;
    else if (s.flag == "-trigraphs")
      o.trigraph_seqs = true;
    else if (s.flag == "-pedantic")
      o.pedantic_mode = true;
    // Lexer options.
    else if (s.flag == "-C")
      o.drop_comments = false, pfile->state.save_comments = true;
    else if (s.flag == "-Winvalid-utf8")
      o.invalid_utf8_warning = 1;
    else if (s.flag == "-Wbidi-chars=any")
      o.bidi_warning_level = 2;
    else if (s.flag == "-Wimplicit-fallthrough=3")
      o.fallthrough_level = 3;
    else if (s.flag == "-fmodules")
      o.modules_mode = true;
    else if (s.flag == "-Wtraditional")
      o.warn_traditional_c = true;
    else if (s.flag == "-Wc90-c99-compat" || s.flag == "-Wno-c90-c99-compat")
      o.c90_c99_compat_warning = s.flag[2] == 'c' ? 1 : 0;
    else if (s.flag.rfind("-ftrack-macro-expansion=", 0) == 0)
      o.macro_loc_tracking = static_cast<unsigned char>(atoi(s.flag.c_str() + 24));
    else if (s.flag.rfind("-fmax-include-depth=", 0) == 0)
      o.include_depth_limit = static_cast<unsigned>(atoi(s.flag.c_str() + 20));
  }
  if (p1689_file)
    o.dep_json_format = 1;
  o.directives_only_mode = directives_only;

  // The chain: -iquote dirs, then -I dirs (where angle brackets start),
  // then -isystem dirs.
  std::vector<cpp_dir *> all;
  for (chain *c : {&quote, &bracket, &system})
    all.insert(all.end(), c->dirs.begin(), c->dirs.end());
  for (size_t k = 0; k + 1 < all.size(); k++)
    all[k]->next_dir = all[k + 1];
  cpp_dir *bracket_head = !bracket.dirs.empty()  ? bracket.dirs[0]
                          : !system.dirs.empty() ? system.dirs[0]
                                                 : nullptr;
  cpp_set_include_chains(pfile, all.empty() ? nullptr : all[0], bracket_head, false);
  cpp_post_options(pfile);
  // Character constants in #if are converted to the execution character set.
  cpp_init_iconv(pfile);

  for (auto &s : settings)
    if ((s.flag == "-MT" || s.flag == "-MQ") && cpp_get_deps(pfile))
      deps_add_target(pfile->deps, s.value.c_str(), s.flag == "-MQ");

  const char *read = cpp_read_main_file(pfile, main_file);
  // Preprocessed input has had its macros and includes already; a line
  // marker read at its start may also have left tokens pushed back, which
  // a directive run now would take as its own.
  if (read && !h.fatal && !o.preprocessed_input) {
    cpp_init_builtins(pfile, hosted);
    for (auto &s : settings) {
      if (s.flag == "-D")
        cpp_define(pfile, s.value.c_str());
      else if (s.flag == "-U")
        cpp_undef(pfile, s.value.c_str());
    }
    // Only the input's own macros are checked for use.
    for (auto &s : settings)
      if (s.flag == "-Wunused-macros")
        o.unused_macros_warning = true;
    // The first command-line include now, each next one when the one
    // before it ends.
    for (auto &s : settings)
      if (s.flag == "-include")
        h.includes.push_back(s.value);
    push_next_include(pfile);
  }
  if (print_tokens && read && !h.fatal)
    print_all_tokens(pfile, out);
  else if (directives_only && read && !h.fatal)
    print_directives_only(pfile, out);
  else if (print_text && read && !h.fatal && o.traditional_mode)
    print_traditional(pfile, out, print_text == 1);
  else if (print_text && read && !h.fatal) {
    text_printer printer = {out, print_text == 1};
    h.printer = &printer;
    cb.unknown_pragma = print_unknown_pragma;
    print_preprocessed(pfile, printer);
    cb.unknown_pragma = nullptr;
    h.printer = nullptr;
  } else if (print_macros && read && !h.fatal)
    cpp_scan_nooutput(pfile);
  if (print_macros) {
    std::vector<std::string> defs;
    cpp_forall_identifiers(pfile, collect_macro, &defs);
    std::sort(defs.begin(), defs.end());
    for (auto &d : defs)
      fprintf(out, "#define %s\n", d.c_str());
  }

  FILE *deps_out = out, *p1689_out = nullptr;
  if (deps_file && !(deps_out = fopen(deps_file, "w"))) {
    perror(deps_file);
    deps_out = nullptr;
  }
  if (p1689_file && !(p1689_out = fopen(p1689_file, "w")))
    perror(p1689_file);
  if (!h.fatal)
    cpp_finish(pfile, deps_wanted ? deps_out : nullptr, p1689_out);
  if (deps_out && deps_out != out)
    fclose(deps_out);
  if (p1689_out)
    fclose(p1689_out);
  cpp_destroy(pfile);
  if (line_table_stats)
    fprintf(out, "packed ranges: %u, ad-hoc ranges: %u, ad-hoc entries: %u\n",
            table.set.num_optimized_ranges, table.set.num_unoptimized_ranges,
            table.set.m_location_adhoc_data_map.curr_loc);
  current = nullptr;
  return h.failed || !read ? 1 : 0;
}

// Argument vectors and response files.
#include "support/argv.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "support/alloc.h"
#include "support/safe_ctype.h"

namespace {

// A response file naming itself would otherwise expand forever.
constexpr int max_at_files = 2000;

bool only_white_space(const char *text) {
  while (ISSPACE(*text))
    ++text;
  return *text == '\0';
}

// The whole contents of file as a NUL-terminated heap string, or null when
// it cannot be opened, sized or read.
char *read_whole_file(const char *name) {
  // The size comes from seeking to the end. fread may return fewer bytes (text mode, a shrinking
  // file), so the string ends at the count actually read.
  FILE *f = fopen(name, "r");
  if (!f)
    return nullptr;
  char *buffer = nullptr;
  long size;
  if (fseek(f, 0, SEEK_END) == 0 && (size = ftell(f)) >= 0 &&
      fseek(f, 0, SEEK_SET) == 0) {
    buffer = static_cast<char *>(xmalloc(size_t(size) + 1));
    size_t len = fread(buffer, 1, size_t(size), f);
    // Only a read error discards the buffer; a short read without one keeps what was read.
    if (ferror(f)) {
      free(buffer);
      buffer = nullptr;
    } else {
      buffer[len] = '\0';
    }
  }
  fclose(f);
  return buffer;
}

} // namespace

char **buildargv(const char *input) {
  if (!input)
    return nullptr;

  // No argument is longer than the whole text.
  char *copybuf = static_cast<char *>(xmalloc(strlen(input) + 1));
  // The array starts with 8 slots and doubles. The check argc + 1 >= room keeps a slot free for
  // the terminating null: with room 8 and argc 7, it grows to 16 before the eighth argument is
  // stored.
  size_t room = 8;
  size_t argc = 0;
  char **argv = static_cast<char **>(xmalloc(room * sizeof(char *)));

  // The loop runs at least once, which is why an empty text gives one empty argument.
  do {
    while (ISSPACE(*input))
      ++input;

    char *out = copybuf;
    bool escaped = false, squote = false, dquote = false;
    for (; *input; ++input) {
      char c = *input;
      // A backslash takes the next character literally, even inside quotes. Quote marks are
      // dropped, and they switch quoting on and off: a"b c"d reads as the one argument ab cd.
      if (escaped) {
        escaped = false;
        *out++ = c;
      } else if (c == '\\') {
        escaped = true;
      } else if (squote) {
        if (c == '\'')
          squote = false;
        else
          *out++ = c;
      } else if (dquote) {
        if (c == '"')
          dquote = false;
        else
          *out++ = c;
      } else if (ISSPACE(c)) {
        // Blanks end an argument only outside quotes.
        break;
      } else if (c == '\'') {
        squote = true;
      } else if (c == '"') {
        dquote = true;
      } else {
        *out++ = c;
      }
    }
    *out = '\0';

    if (argc + 1 >= room) {
      room *= 2;
      argv = static_cast<char **>(xrealloc(argv, room * sizeof(char *)));
    }
    // copybuf is reused for every argument, so each one gets its own copy.
    argv[argc++] = xstrdup(copybuf);

    // Trailing blanks are skipped here so that they do not make a last empty argument: "a b  "
    // gives two arguments.
    while (ISSPACE(*input))
      ++input;
  } while (*input);

  argv[argc] = nullptr;
  free(copybuf);
  return argv;
}

void freeargv(char **vector) {
  if (!vector)
    return;
  for (char **p = vector; *p; ++p)
    free(*p);
  free(vector);
}

char **dupargv(char *const *argv) {
  if (!argv)
    return nullptr;
  int argc = countargv(argv);
  // One slot more than the count, for the terminating null.
  char **copy = static_cast<char **>(xmalloc((size_t(argc) + 1) * sizeof(char *)));
  for (int i = 0; i < argc; ++i)
    copy[i] = xstrdup(argv[i]);
  copy[argc] = nullptr;
  return copy;
}

int countargv(char *const *argv) {
  int argc = 0;
  if (argv)
    while (argv[argc])
      ++argc;
  return argc;
}

int writeargv(char *const *argv, FILE *file) {
  if (!file)
    return 1;
  if (!argv)
    return 0;
  for (; *argv; ++argv) {
    const char *arg = *argv;
    // An empty argument is written as "" so that it survives reading back.
    if (*arg == '\0' && fputs("\"\"", file) == EOF)
      return 1;
    for (; *arg; ++arg) {
      char c = *arg;
      if ((ISSPACE(c) || c == '\\' || c == '\'' || c == '"') && fputc('\\', file) == EOF)
        return 1;
      if (fputc(c, file) == EOF)
        return 1;
    }
    if (fputc('\n', file) == EOF)
      return 1;
  }
  return 0;
}

void expandargv(int *argcp, char ***argvp) {
  char **const original = *argvp;
  // The budget counts every @ word met, readable or not; the 2000th ends the program.
  int budget = max_at_files;

  // Not advanced after an expansion: the file's first argument may itself
  // be an @file.
  int i = 1;
  while (i < *argcp) {
    const char *arg = (*argvp)[i];
    if (arg[0] != '@') {
      ++i;
      continue;
    }
    if (--budget == 0) {
      fprintf(stderr, "%s: error: too many @-files encountered\n", (*argvp)[0]);
      xexit(1);
    }

    const char *name = arg + 1;
    struct stat st;
    // A file that does not exist leaves its word in place; the caller then sees the word itself.
    if (stat(name, &st) != 0) {
      ++i;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      fprintf(stderr, "%s: error: @-file refers to a directory\n", (*argvp)[0]);
      xexit(1);
    }
    char *text = read_whole_file(name);
    if (!text) {
      ++i;
      continue;
    }
    char **file_argv;
    // A file holding only white space expands to no arguments, so its word just disappears;
    // buildargv would give one empty argument instead.
    if (only_white_space(text)) {
      file_argv = static_cast<char **>(xmalloc(sizeof(char *)));
      file_argv[0] = nullptr;
    } else {
      file_argv = buildargv(text);
    }
    free(text);

    // Only the first expansion copies, so the caller's array is never reallocated or freed; later
    // expansions grow the copy.
    if (*argvp == original)
      *argvp = dupargv(*argvp);
    char **argv = *argvp;
    int file_argc = countargv(file_argv);

    free(argv[i]);
    argv = static_cast<char **>(
        xrealloc(argv, (size_t(*argcp) + size_t(file_argc) + 1) * sizeof(char *)));
    // Move the arguments after the @file, and the terminating null, behind
    // the file's arguments.
    memmove(&argv[i + file_argc], &argv[i + 1], size_t(*argcp - i) * sizeof(char *));
    // The file's strings now belong to argv; only their array is freed.
    memcpy(&argv[i], file_argv, size_t(file_argc) * sizeof(char *));
    free(file_argv);
    *argcp += file_argc - 1;
    *argvp = argv;
  }
}

// Directives-only scanning: text passes through unchanged, directives run.
#ifndef PREPROCESSOR_DIRECTIVES_ONLY_H
#define PREPROCESSOR_DIRECTIVES_ONLY_H

struct cpp_reader;

enum CPP_DO_task { CPP_DO_print, CPP_DO_location, CPP_DO_token };

// TASK's arguments follow DATA: print (unsigned lines, const char *text,
// size_t len), location (location_t), token (const cpp_token *, location_t).
typedef void (*cpp_directive_only_cb)(cpp_reader *pfile, CPP_DO_task task, void *data,
                                      ...);

void cpp_directive_only_process(cpp_reader *pfile, void *data, cpp_directive_only_cb cb);

// Raw-text look-ahead through backslash-newline continuations. PEEK is at a
// backslash: the position after the continuations starting there, or PEEK.
const unsigned char *do_peek_backslash(const unsigned char *peek,
                                       const unsigned char *limit);
// PEEK, or the character after the continuations starting at PEEK.
const unsigned char *do_peek_next(const unsigned char *peek, const unsigned char *limit);
// The character before PEEK, skipping continuations backward; null at BOUND.
const unsigned char *do_peek_prev(const unsigned char *peek, const unsigned char *bound);
// PEEK is just after KEYWORD's first character: matches the rest, which
// must end the identifier; the position after the following blanks, or
// null.
const unsigned char *do_peek_ident(const char *keyword, const unsigned char *peek,
                                   const unsigned char *limit);

#endif

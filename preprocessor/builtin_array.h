// The table of built-in macros whose values are computed at each use.
#ifndef PREPROCESSOR_BUILTIN_ARRAY_H
#define PREPROCESSOR_BUILTIN_ARRAY_H

struct builtin_macro {
  const char *name;
  unsigned short len;
  unsigned short kind;
  bool always_warn_if_redefined;
};

// Order matters: the reader enters the first 17, 18 or 19 rows.
extern const struct builtin_macro builtin_array[19];

#endif

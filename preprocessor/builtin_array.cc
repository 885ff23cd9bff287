// The built-in macros: name, kind number, and whether redefining one is
// always diagnosed.
#include "preprocessor/builtin_array.h"

// Builds the built-in macro table one row per name. B takes the length as sizeof minus one, which
// leaves out the literal's terminating null, so "__LINE__" gets 8. Each KIND is a builtin_kind
// value that builtin_macros.cc switches on.
#define B(NAME, KIND, WARN)                                                              \
  { NAME, sizeof NAME - 1, KIND, WARN }
// __has_attribute and __has_cpp_attribute share kind 11, so both reach the same attribute query
// with a false standard-attribute flag.
const builtin_macro builtin_array[19] = {
    // clang-format off
    B("__TIMESTAMP__", 9, false),
    B("__TIME__", 6, false),
    B("__DATE__", 1, false),
    B("__FILE__", 2, false),
    B("__FILE_NAME__", 3, false),
    B("__BASE_FILE__", 4, false),
    B("__LINE__", 0, true),
    B("__INCLUDE_LEVEL__", 5, true),
    B("__COUNTER__", 10, true),
    B("__has_attribute", 11, true),
    B("__has_c_attribute", 12, true),
    B("__has_cpp_attribute", 11, true),
    B("__has_builtin", 13, true),
    B("__has_include", 14, true),
    B("__has_include_next", 15, true),
    B("__has_feature", 16, true),
    B("__has_extension", 17, true),
    B("_Pragma", 8, true),
    B("__STDC__", 7, true),
    // clang-format on
};

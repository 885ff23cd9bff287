// The generated copies between the warning options and the preprocessor's
// options record, in both directions.
#ifndef OPTIONS_CPP_OPTION_COPIES_H
#define OPTIONS_CPP_OPTION_COPIES_H

#include <cstddef>

struct cpp_options;
struct tolvar_options;

// Copies the variable of option SCODE into its preprocessor field; options
// without one change nothing.
void cpp_handle_option_auto(const tolvar_options *opts, size_t scode,
                            cpp_options *cpp_opts);
// Copies every such preprocessor field back into its option's variable.
void init_global_opts_from_cpp(tolvar_options *opts, const cpp_options *cpp_opts);

#endif

// The recorded command line and the producer string built from it.
#include "options/producer_string.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "options/option_codes.h"
#include "options/option_decode.h"
#include "options/option_table.h"
#include "support/alloc.h"

namespace {

// Options that say nothing about the code produced, or that name paths
// and files of this one build.
bool left_out(const cl_decoded_option &o) {
  // Rows outside the option table, such as unknown options, are never recorded.
  if (o.option_index >= cl_options_count)
    return true;
  const cl_option &row = cl_options[o.option_index];
  if (row.option_flags & OPTF_NOT_RECORDED)
    return true;
  const char *word = o.canonical_words[0];
  // Drops any canonical word of at least two characters whose second character is M, W or i, as in
  // -MD, -Wall or -include.
  if (word && word[0] && word[1] && strchr("MWi", word[1]))
    return true;
  // Every row whose text starts with -fdump is left out.
  if (strncmp(row.option_text, "-fdump", 6) == 0)
    return true;
  // The remaining exclusions are listed by option code.
  switch (o.option_index) {
  // clang-format off
  case OPT_hashhashhash:
  case OPT__output_pch:
  case OPT__sysroot_eq:
  case OPT_D:
  case OPT_I:
  case OPT_L:
  case OPT_U:
  case OPT_d:
  case OPT_dumpbase:
  case OPT_dumpbase_ext:
  case OPT_dumpdir:
  case OPT_fcanon_prefix_map:
  case OPT_fchecking:
  case OPT_fchecking_eq:
  case OPT_fcompare_debug:
  case OPT_fdebug_prefix_map_eq:
  case OPT_fdiagnostics_color_eq:
  case OPT_fdiagnostics_format_eq:
  case OPT_fdiagnostics_show_caret:
  case OPT_fdiagnostics_show_labels:
  case OPT_fdiagnostics_show_line_numbers:
  case OPT_fdiagnostics_show_location_eq:
  case OPT_fdiagnostics_show_option:
  case OPT_ffile_prefix_map_eq:
  case OPT_fltrans_output_list_eq:
  case OPT_fmacro_prefix_map_eq:
  case OPT_fpreprocessed:
  case OPT_fprofile_prefix_map_eq:
  case OPT_frecord_tolvar_switches:
  case OPT_fresolution_eq:
  case OPT_fverbose_asm:
  case OPT_grecord_tolvar_switches:
  case OPT_nostdinc:
  case OPT_nostdincxx:
  case OPT_o:
  case OPT_quiet:
  case OPT_v:
  case OPT_version:
  case OPT_w:
    return true;
  // clang-format on
  default:
    return false;
  }
}

} // namespace

char *gen_command_line_string(const cl_decoded_option *options, unsigned count) {
  std::string line;
  for (unsigned i = 0; i < count; i++) {
    const cl_decoded_option &o = options[i];
    if (left_out(o))
      continue;
    // A blank goes only between recorded options, so the line has no leading or trailing blank.
    if (!line.empty())
      line += ' ';
    // The job count of -flto= is no property of the code.
    line += o.option_index == OPT_flto_eq ? "-flto" : o.original_text;
  }
  // The result is a fresh copy, which the caller frees.
  return xstrdup(line.c_str());
}

char *gen_producer_string(const char *language, const cl_decoded_option *options,
                          unsigned count) {
  char *line = gen_command_line_string(options, count);
  // For example, language "C" and the line "-O2 -g" give "C <version> -O2 -g"; an empty line
  // leaves a trailing blank.
  std::string producer = std::string(language) + " " + TOLVAR_VERSION + " " + line;
  // The intermediate line is freed once it has been copied into PRODUCER.
  free(line);
  return xstrdup(producer.c_str());
}

// Stand-in for the file-change notice.
#include "preprocessor/directives_seam.h"

#include "preprocessor/cpp_reader.h"
#include "preprocessor/line_map_build.h"

// Adds a line-map entry for the new file and line; when one is made, its first line is started so
// locations can be handed out. The file_change callback then gets that ordinary map, or null.
void _cpp_do_file_change(cpp_reader *pfile, lc_reason reason, const char *to_file,
                         linenum_type to_line, unsigned int sysp) {
  const line_map *map = linemap_add(pfile->line_table, reason, sysp, to_file, to_line);
  const line_map_ordinary *ord = map ? linemap_check_ordinary(map) : nullptr;
  if (ord)
    linemap_line_start(pfile->line_table, ord->to_line, 127);
  if (pfile->cb.file_change)
    pfile->cb.file_change(pfile, ord);
}

// File-name routines of option finishing: endings and base names.
#include "options/option_file_names.h"

#include <cstring>

int strip_off_ending(char *name, int length) {
  int back = 2;
  // An ending is at most four characters and never the whole name.
  for (; back < 5 && length > back; back++) {
    if (name[length - back] == '.') {
      name[length - back] = '\0';
      break;
    }
  }
  // A name of one character reaches no position the search looks at.
  return length - back > 0 ? length - back : 0;
}

int base_of_path(const char *path, const char **base) {
  const char *slash = strrchr(path, '/');
  *base = slash ? slash + 1 : path;
  const char *dot = strrchr(*base, '.');
  return int(dot ? dot - *base : strlen(*base));
}

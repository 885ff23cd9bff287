// File-name routines of option finishing: endings and base names.
#ifndef OPTIONS_OPTION_FILE_NAMES_H
#define OPTIONS_OPTION_FILE_NAMES_H

// Cuts NAME (of LENGTH characters) at a "." among its last two to four
// characters; returns the position of the cut, or the position the search
// reached when there is none.
int strip_off_ending(char *name, int length);

// Sets *BASE to the part of PATH after its last "/" and returns the length
// of that part up to its last "." (all of it when it has none).
int base_of_path(const char *path, const char **base);

#endif

// Uniquely named temporary files in the system's temporary directory.
#ifndef SUPPORT_TEMP_FILE_H
#define SUPPORT_TEMP_FILE_H

// The temporary directory with a '/' appended: TMPDIR, TMP, TEMP,
// /var/tmp, /tmp, else ".". Chosen once and kept for the process.
const char *choose_tmpdir(void);

// Creates an empty file named tmpdir + prefix ("cc" when null) + six random
// characters + suffix (none when null) and returns its name, which the
// caller owns. When it cannot be made (no space or no inodes left, the
// directory gone), the message "Cannot create temporary file in DIR: REASON"
// and xexit(1): the program's exit hooks run, and it ends with status 1.
char *make_temp_file_with_prefix(const char *prefix, const char *suffix);
char *make_temp_file(const char *suffix);
// make_temp_file for a caller with an error return of its own: null, with
// errno set and nothing printed, when the file cannot be made.
char *make_temp_file_or_null(const char *suffix);

#endif

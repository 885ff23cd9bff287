// Uniquely named temporary files in the system's temporary directory.
#ifndef SUPPORT_TEMP_FILE_H
#define SUPPORT_TEMP_FILE_H

// The temporary directory with a '/' appended: TMPDIR, TMP, TEMP,
// /var/tmp, /tmp, else ".". Chosen once and kept for the process.
const char *choose_tmpdir(void);

// Creates an empty file named tmpdir + prefix ("cc" when null) + six random
// characters + suffix (none when null) and returns its name, which the
// caller owns. Failure to create it is not recoverable: message and abort.
char *make_temp_file_with_prefix(const char *prefix, const char *suffix);
char *make_temp_file(const char *suffix);

#endif

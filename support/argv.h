// Argument vectors and response files: splitting, writing and @file expansion.
#ifndef SUPPORT_ARGV_H
#define SUPPORT_ARGV_H

#include <cstdio>

// Splits text into a null-terminated heap vector of heap strings, by the
// response-file quoting rules. Null only for a null text; an empty text
// gives one empty argument.
char **buildargv(const char *input);

// Frees every string and the array; null is allowed.
void freeargv(char **vector);

// A deep copy; null for null.
char **dupargv(char *const *argv);

// Number of arguments before the null; 0 for null.
int countargv(char *const *argv);

// Writes one argument per line, quoted so that buildargv reads back the
// same vector. Returns 0 on success, 1 when file is null or a write fails.
int writeargv(char *const *argv, FILE *file);

// Replaces every "@file" argument after argv[0] by the arguments the file
// holds, recursively. The caller's vector is never changed: from the first
// expansion on *argvp points to a new vector. Missing or unreadable files
// leave their argument as it is; too many @-files or a directory end the
// program with status 1.
void expandargv(int *argcp, char ***argvp);

#endif

// Rewriting configured directories for an installation that has moved.
#ifndef DRIVER_RELOCATION_H
#define DRIVER_RELOCATION_H

#include <cstddef>

// The prefix configured paths are compared with; starts as the configured
// installation prefix.
extern const char *std_prefix;

// PATH relocated through KEY (may be null) with foldable "dir/../" removed;
// always a new heap string.
char *update_path(const char *path, const char *key);

// Resolves the leading "@KEY" or "$VAR" of NAME (a heap string, consumed)
// until none remains; returns the new heap string.
char *translate_name(char *name);

void set_std_prefix(const char *prefix, size_t len);

#endif

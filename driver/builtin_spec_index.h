// What the build worked out about the built-in spec texts, found by
// position: where each alternative's body ends, which switches each text
// names, and which self specs have nothing to do on a given command line.
// Texts made at run time (specs files) are not covered: their storage may
// be reused, so nothing is kept about them.
#ifndef DRIVER_BUILTIN_SPEC_INDEX_H
#define DRIVER_BUILTIN_SPEC_INDEX_H

struct builtin_text_info;

// Whether P points into the built-in spec texts.
bool in_builtin_spec_text(const char *p);

// For an alternative body that starts at P in the built-in texts: its end
// (the ';' or '}' at its own level) and whether "%*" stands at that level.
// False when that is not known, or when the body's text ends first.
bool builtin_body_end(const char *p, const char **end, bool *substitutes);

// The record of the built-in text that starts exactly at TEXT, or null.
const builtin_text_info *builtin_text_at(const char *text);

#endif

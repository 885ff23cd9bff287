// Directives-only scanning: text passes through unchanged, directives run.
#ifndef PREPROCESSOR_DIRECTIVES_ONLY_H
#define PREPROCESSOR_DIRECTIVES_ONLY_H

struct cpp_reader;

enum CPP_DO_task { CPP_DO_print, CPP_DO_location, CPP_DO_token };

// TASK's arguments follow DATA: print (unsigned lines, const char *text,
// size_t len), location (location_t), token (const cpp_token *, location_t).
typedef void (*cpp_directive_only_cb)(cpp_reader *pfile, CPP_DO_task task, void *data,
                                      ...);

void cpp_directive_only_process(cpp_reader *pfile, void *data, cpp_directive_only_cb cb);

#endif

// The wrapper's temporary response file, removed also when a signal ends the run.
#ifndef WRAPPERS_TEMP_FILE_GUARD_H
#define WRAPPERS_TEMP_FILE_GUARD_H

// Creates a temporary file (make_temp_file("")) and returns its name, owned
// by the caller. Until release_guarded_temp_file, SIGINT, SIGTERM and SIGHUP
// remove the file and then end the program by the same signal; a signal the
// parent had ignored stays ignored.
char *make_guarded_temp_file();

// Removes the file, stops guarding it and frees the name.
void release_guarded_temp_file(char *name);

#endif

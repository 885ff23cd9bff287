// Running child programs, their statuses, the temporary-file queues and the
// fatal-signal handler.
#ifndef DRIVER_CHILD_EXECUTION_H
#define DRIVER_CHILD_EXECUTION_H

// Children that died of SIGPIPE.
extern int signal_count;
// The highest exit status of a failed child; starts at 1.
extern int greatest_status;
// Commands run, or under -### echoed, so far.
extern int execution_count;

// Runs the command(s) collected in the spec interpreter's argbuf, split at
// "|" words into a pipeline: 0 when every child succeeded, else -1. A child
// killed by a signal other than SIGPIPE ends the driver.
int execute();
// A test seam: when set, execute hands the words to it instead of running
// them.
extern int (*execute_hook)();

// Queues a copy of NAME for deletion at exit and/or on failure.
void record_temp_file(const char *name, int always_delete, int fail_delete);
// Takes NAME off the queue of files deleted at exit: the file is kept.
void keep_temp_file(const char *name);
void delete_if_ordinary(const char *name);
void delete_temp_files();
void delete_failure_queue();
// Forgets the failure queue; its files stay.
void clear_failure_queue();
void fatal_signal(int signum);

#endif

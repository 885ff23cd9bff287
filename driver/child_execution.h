// Running child programs, their statuses, the temporary-file queues and the
// fatal-signal handler.
#ifndef DRIVER_CHILD_EXECUTION_H
#define DRIVER_CHILD_EXECUTION_H

// Children that died of SIGPIPE.
extern int signal_count;
// The highest exit status of a failed child; starts at 1.
extern int greatest_status;

void delete_temp_files();
void delete_failure_queue();
void fatal_signal(int signum);

#endif

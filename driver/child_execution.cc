// Child execution and temporary files. Stub: the queues and the running of
// commands come with their own stage; the signal handler already removes
// nothing and dies of the signal as the full one will.
#include "driver/child_execution.h"

#include <csignal>
#include <unistd.h>

int signal_count;
int greatest_status = 1;

void delete_temp_files() {}

void delete_failure_queue() {}

void fatal_signal(int signum) {
  signal(signum, SIG_DFL);
  delete_failure_queue();
  delete_temp_files();
  // Die of the same signal, so the parent sees why.
  kill(getpid(), signum);
}

// Child execution and temporary files. Partly a stub: the running of
// commands comes with its own stage (until then execute hands the words to
// execute_hook); the deletion queues are here, and the signal handler dies
// of the signal as the full one will.
#include "driver/child_execution.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "support/alloc.h"
#include "support/filenames.h"

int signal_count;
int greatest_status = 1;
int (*execute_hook)();

namespace {

struct temp_file_entry {
  char *name;
  temp_file_entry *next;
};

temp_file_entry *always_delete_queue;
temp_file_entry *failure_delete_queue;

void enqueue(temp_file_entry *&queue, const char *name) {
  for (temp_file_entry *t = queue; t; t = t->next)
    if (filename_cmp(t->name, name) == 0)
      return;
  queue = new temp_file_entry{xstrdup(name), queue};
}

} // namespace

int execute() { return execute_hook ? execute_hook() : 0; }

void record_temp_file(const char *name, int always_delete, int fail_delete) {
  if (always_delete)
    enqueue(always_delete_queue, name);
  if (fail_delete)
    enqueue(failure_delete_queue, name);
}

void delete_if_ordinary(const char *name) {
  struct stat st;
  if (stat(name, &st) == 0 && S_ISREG(st.st_mode))
    unlink(name);
}

void delete_temp_files() {
  while (temp_file_entry *t = always_delete_queue) {
    delete_if_ordinary(t->name);
    always_delete_queue = t->next;
    free(t->name);
    delete t;
  }
}

void delete_failure_queue() {
  for (temp_file_entry *t = failure_delete_queue; t; t = t->next)
    delete_if_ordinary(t->name);
}

void fatal_signal(int signum) {
  signal(signum, SIG_DFL);
  delete_failure_queue();
  delete_temp_files();
  // Die of the same signal, so the parent sees why.
  kill(getpid(), signum);
}

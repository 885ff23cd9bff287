// A process with a scratch directory, for scratch_dir_test: makes one with
// a file in it, forks a child that holds it too (as a test's forked
// helpers do), writes the directory's name on standard output and ends as
// its argument says: "exit" after removing the directory, "leave" without
// removing it, "wait" never (until it is killed).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tests/support/scratch_dir.h"

int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  auto *dir = new ScratchDir;
  dir->write("sub/file", "x");
  pid_t helper = fork();
  if (helper == 0) {
    pause();
    _exit(0);
  }
  printf("%s\n", dir->path.c_str());
  fflush(stdout);
  if (strcmp(argv[1], "wait") == 0)
    for (;;)
      pause();
  kill(helper, SIGKILL);
  waitpid(helper, nullptr, 0);
  if (strcmp(argv[1], "exit") == 0)
    delete dir;
  return 0;
}

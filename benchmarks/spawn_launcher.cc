// The least a wrapper can do, as the yardstick of benchmarks/wrapper_bench:
// start the program named by argument 1 with the arguments after it, wait,
// and exit with its status.
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv) {
  if (argc < 2)
    return 2;
  pid_t pid;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0)
    return 127;
  int status;
  if (waitpid(pid, &status, 0) < 0)
    return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

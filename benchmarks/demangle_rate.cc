// Demangles every line of a file in-process, a given number of rounds, and
// prints the names per second of the demangling alone (file reading and
// start-up excluded). benchmarks/demangle_bench compares it with
// llvm-cxxfilt.
#include "support/demangle/demangle.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: demangle_rate NAMES-FILE ROUNDS\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    names.push_back(line);
  int rounds = atoi(argv[2]);
  size_t bytes = 0; // printed characters, so that no call is optimised away
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; r++)
    for (const std::string &name : names) {
      char *s = cplus_demangle_v3(name.c_str(), DEMANGLE_OPT_PARAMS);
      if (s) {
        bytes += strlen(s);
        free(s);
      }
    }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("%.0f\n", double(names.size()) * rounds / seconds);
  fprintf(stderr, "%zu characters\n", bytes);
  return 0;
}

// Times a response-file round trip: writeargv of many arguments, then
// expandargv of "@file", and checks that every argument came back.
// Usage: argv_round_trip [COUNT]   (default 100000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/argv.h"
#include "support/temp_file.h"

// Milliseconds since START as a fraction, read from the steady clock so that changes to the system
// clock cannot skew a timing.
static double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                   start)
      .count();
}

int main(int argc, char **argv) {
  // A non-numeric COUNT reads as 0 through atoi.
  int count = argc > 1 ? atoi(argv[1]) : 100000;
  // Plain words and words that need escapes, as a long link line has them.
  static const char *const shapes[] = {"obj/file_%d.o", "dir with blank/%d.o",
                                       "quote\"d'%d", "back\\slash%d", "-Wl,--opt=%d"};
  std::vector<std::string> words;
  std::vector<char *> vec;
  for (int i = 0; i < count; ++i) {
    char buffer[64];
    // Arguments cycle through the five shapes, e.g. i = 7 uses shapes[2] and gives "quote\"d'7".
    snprintf(buffer, sizeof buffer, shapes[i % 5], i);
    words.push_back(buffer);
  }
  // The pointers reach into the strings of WORDS, so they are taken only after every push_back,
  // when WORDS no longer reallocates.
  for (auto &w : words)
    vec.push_back(w.data());
  // A null pointer ends the array that writeargv walks.
  vec.push_back(nullptr);

  char *name = make_temp_file(".rsp");
  auto start = std::chrono::steady_clock::now();
  FILE *f = fopen(name, "w");
  if (!f || writeargv(vec.data(), f) != 0 || fclose(f) != 0) {
    fprintf(stderr, "cannot write %s\n", name);
    return 1;
  }
  double write_ms = ms_since(start);

  std::string at = std::string("@") + name;
  // ORIGINAL lives on the stack; expandargv may point NEW_ARGV at an array of its own.
  char *original[] = {argv[0], at.data(), nullptr};
  int new_argc = 2;
  char **new_argv = original;
  start = std::chrono::steady_clock::now();
  expandargv(&new_argc, &new_argv);
  double expand_ms = ms_since(start);
  unlink(name);
  free(name);

  // The expected count is the program name plus each written argument, compared in order.
  bool same = new_argc == count + 1;
  for (int i = 0; same && i < count; ++i)
    same = words[i] == new_argv[i + 1];
  // Only an array other than ORIGINAL goes to freeargv.
  if (new_argv != original)
    freeargv(new_argv);
  if (!same) {
    fprintf(stderr, "round trip changed the arguments\n");
    return 1;
  }
  printf("@file round trip, %d arguments: writeargv %.1f ms, expandargv %.1f ms, "
         "total %.1f ms\n",
         count, write_ms, expand_ms, write_ms + expand_ms);
  return 0;
}

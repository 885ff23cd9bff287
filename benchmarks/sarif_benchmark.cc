// SARIF output against text output for the same 1,000 diagnostics over 50
// source files (a range and a note each). Every run is a forked child, so
// that its peak memory is its own; text and SARIF alternate, and the medians
// of the per-pair ratios of time and peak memory are printed.
// Usage: sarif_benchmark [PAIRS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "benchmarks/median.h"
#include "benchmarks/temp_pattern.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_format_sarif.h"
#include "diagnostics/source_location.h"
#include "preprocessor/locations/line_map_build.h"

namespace {

const int num_files = 50;
const int lines_per_file = 200;
const int num_results = 1000;

// main fills this before any fork, so every child inherits the names.
std::vector<std::string> files;

// Reports every diagnostic; the text format writes to /dev/null as it goes,
// the SARIF format when the context is finished.
void report_all(bool sarif) {
  // Both formats write to /dev/null, so formatting is timed without any disk writes.
  FILE *devnull = fopen("/dev/null", "w");
  global_dc->initialize(0);
  global_dc->source_printing.enabled = true;
  global_dc->printer->buffer->output_stream = devnull;
  if (sarif)
    diagnostic_output_format_init_sarif_stream(global_dc, false, devnull);

  // The line maps are built inside the child, so their memory counts toward that child's peak.
  line_maps set;
  linemap_init(&set, 1);
  set.default_range_bits = 5;
  line_table = &set;
  std::vector<const line_map_ordinary *> maps;
  for (const std::string &file : files) {
    maps.push_back(
        linemap_check_ordinary(linemap_add(&set, LC_ENTER, 0, file.c_str(), 1)));
    for (int line = 1; line <= lines_per_file + 1; line++)
      linemap_line_start(&set, line, 100);
  }
  for (int i = 0; i < num_results; i++) {
    const line_map_ordinary *map = maps[i % num_files];
    int line = 1 + (i * 7) % lines_per_file;
    location_t caret = linemap_position_for_line_and_column(&set, map, line, 9);
    location_t start = linemap_position_for_line_and_column(&set, map, line, 5);
    location_t finish = linemap_position_for_line_and_column(&set, map, line, 20);
    // The group lasts one iteration, so each error and its note are reported together.
    auto_diagnostic_group group;
    error_at(set.make_location(caret, start, finish), "result %d of %qs", i, "bench");
    inform(caret, "noted here");
  }
  global_dc->finish();
  // set is local to this function, so the global pointer must not outlive it.
  line_table = nullptr;
  fclose(devnull);
}

struct measured {
  double seconds;
  long peak_kib;
};

measured run_child(bool sarif) {
  // The clock starts before fork and stops after wait4, so process creation and teardown are part
  // of each time.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    report_all(sarif);
    // _exit ends the child without running exit handlers or flushing stdio buffers inherited from
    // the parent.
    _exit(0);
  }
  int status;
  struct rusage usage;
  // wait4 returns resource usage for this one child. On Linux, ru_maxrss is its peak resident size
  // in kilobytes.
  wait4(pid, &status, 0, &usage);
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  // A failed child ends the whole benchmark, since its time and memory would make the ratios
  // meaningless.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "a run failed\n");
    exit(1);
  }
  return {d.count(), usage.ru_maxrss};
}

} // namespace

int main(int argc, char **argv) {
  int pairs = argc > 1 ? atoi(argv[1]) : 11;
  progname = "sarif_benchmark";
  std::string name = temp_pattern("tolvar-sarif-bench");
  // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own writable buffer
  // is passed.
  if (!mkdtemp(name.data()))
    return 1;
  for (int f = 0; f < num_files; f++) {
    std::string file = std::string(name) + "/file" + std::to_string(f) + ".c";
    std::ofstream out(file);
    for (int line = 1; line <= lines_per_file; line++)
      out << "\tint value_" << line << " = compute(" << line << ", " << f << ");\n";
    files.push_back(file);
  }

  std::vector<double> text_s, sarif_s, time_ratio, text_kib, sarif_kib, mem_ratio;
  for (int i = 0; i < pairs; i++) {
    // Text always runs first in a pair.
    measured t = run_child(false);
    measured s = run_child(true);
    text_s.push_back(t.seconds);
    sarif_s.push_back(s.seconds);
    // A ratio above 1 means SARIF is slower: 0.30s against 0.20s gives 1.50.
    time_ratio.push_back(s.seconds / t.seconds);
    text_kib.push_back(t.peak_kib);
    sarif_kib.push_back(s.peak_kib);
    // The cast keeps the division from being done on integers.
    mem_ratio.push_back(double(s.peak_kib) / t.peak_kib);
  }
  // The directory is removed only after every child has finished reading the files.
  std::filesystem::remove_all(name);

  printf("%d results over %d files, %d pairs (medians)\n", num_results, num_files, pairs);
  printf("text : %8.4fs %8.0f KiB peak\n", median(text_s), median(text_kib));
  printf("sarif: %8.4fs %8.0f KiB peak\n", median(sarif_s), median(sarif_kib));
  printf("sarif/text: time %.2f, peak memory %.2f\n", median(time_ratio),
         median(mem_ratio));
  return 0;
}

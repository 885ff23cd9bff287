// Source quoting and the file cache against reading the file once with
// std::getline: a caret at column 100,000 of a 1 MB line, and 10,000
// random line reads of a 1,000,000-line file. The two sides alternate;
// the median of the per-pair time ratios is printed, with bytes read.
// Usage: source_cache_benchmark [PAIRS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/temp_pattern.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/file_cache.h"
#include "diagnostics/pretty_print.h"
#include "diagnostics/source_location.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/locations/rich_location.h"

namespace {

// Bytes this process has read so far through read(2).
long long bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value;
  while (io >> key >> value)
    if (key == "rchar:")
      return value;
  return 0;
}

struct measured {
  double seconds;
  long long bytes;
};

template <typename F> measured measure(F f) {
  long long before = bytes_read();
  auto start = std::chrono::steady_clock::now();
  f();
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  return {d.count(), bytes_read() - before};
}

size_t getline_once(const std::string &file) {
  std::ifstream in(file);
  std::string line;
  size_t total = 0;
  while (std::getline(in, line))
    total += line.size();
  return total;
}

void report(const char *name, int pairs, measured (*ours)(), measured (*other)()) {
  std::vector<double> ratios, a, b;
  long long bytes_a = 0, bytes_b = 0;
  for (int i = 0; i < pairs; ++i) {
    measured x = ours();
    measured y = other();
    a.push_back(x.seconds);
    b.push_back(y.seconds);
    ratios.push_back(x.seconds / y.seconds);
    bytes_a = x.bytes;
    bytes_b = y.bytes;
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  printf("%-34s %9.4fs %11lld B   getline once %9.4fs %11lld B   ratio %6.2f\n", name,
         median(a), bytes_a, median(b), bytes_b, median(ratios));
}

std::string dir, long_line_file, many_lines_file;

measured quote_long_line() {
  return measure([] {
    line_maps set;
    linemap_init(&set, 1);
    line_table = &set;
    linemap_add(&set, LC_ENTER, 0, long_line_file.c_str(), 1);
    location_t loc = linemap_line_start(&set, 1, 80);
    loc = linemap_position_for_column(&set, 1);
    rich_location richloc(&set, loc);
    // Columns this far out are beyond the line map's: the override holds it.
    richloc.override_column(100000);
    pretty_printer *pp = global_dc->printer;
    global_dc->show_locus(richloc, DIAG_ERROR, nullptr);
    pp_clear_output_area(pp);
    global_dc->source_file_cache->forcibly_evict_file(long_line_file.c_str());
    line_table = nullptr;
    free(set.info_ordinary.maps);
    free(set.m_location_adhoc_data_map.data);
  });
}

measured getline_long_line() {
  return measure([] { getline_once(long_line_file); });
}

measured random_reads() {
  return measure([] {
    // The line table tells the cache how long the file is, so it keeps
    // anchors to come back to.
    line_maps set;
    linemap_init(&set, 1);
    line_table = &set;
    linemap_add(&set, LC_ENTER, 0, many_lines_file.c_str(), 1);
    linemap_line_start(&set, 1000000, 80);
    linemap_position_for_column(&set, 1);
    file_cache fc;
    std::mt19937 rng(7);
    size_t total = 0;
    for (int i = 0; i < 10000; ++i)
      total += fc.get_source_line(many_lines_file.c_str(),
                                  1 + static_cast<int>(rng() % 1000000))
                   .len;
    line_table = nullptr;
    free(set.info_ordinary.maps);
    free(set.m_location_adhoc_data_map.data);
    if (total == 0)
      abort();
  });
}

measured getline_many_lines() {
  return measure([] { getline_once(many_lines_file); });
}

} // namespace

int main(int argc, char **argv) {
  int pairs = argc > 1 ? atoi(argv[1]) : 3;
  progname = "source_cache_benchmark";
  global_dc->initialize(0);
  global_dc->source_printing.enabled = true;
  global_dc->source_printing.max_width = 80;
  std::string name = temp_pattern("tolvar-bench");
  if (!mkdtemp(name.data()))
    return 1;
  dir = name;
  long_line_file = dir + "/long.c";
  many_lines_file = dir + "/many.c";
  {
    std::ofstream out(long_line_file);
    out << std::string(1 << 20, 'x') << "\n";
    std::ofstream many(many_lines_file);
    for (int i = 1; i <= 1000000; ++i)
      many << "int line_" << i << " = " << i << ";\n";
  }
  report("quote caret at column 100,000", pairs, quote_long_line, getline_long_line);
  report("10,000 random lines of 1,000,000", pairs, random_reads, getline_many_lines);
  std::filesystem::remove_all(dir);
  global_dc->finish();
  return 0;
}

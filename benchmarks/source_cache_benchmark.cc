// Source quoting and the file cache against reading the file once with
// std::getline: a caret at column 100,000 of a 1 MB line, and line reads
// of a 1,000,000-line file: 10,000 in random order (with and without the
// line table's length hint), 10,000 descending, and every line ascending;
// then the floor of all of them, the file read into one growing buffer,
// and the random reads against that floor.
// The two sides alternate; the median of the per-pair time ratios is
// printed, with bytes read.
// Usage: source_cache_benchmark [PAIRS [CASE...]], where a CASE (quote,
// random, random-no-table, descending, ascending, floor, random-vs-floor)
// runs only that case: older caches take minutes over some of them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "preprocessor/line_map_build.h"
#include "preprocessor/rich_location.h"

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

void report(const char *name, int pairs, measured (*ours)(), const char *other_name,
            measured (*other)()) {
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
  printf("%-34s %9.4fs %11lld B   %-12s %9.4fs %11lld B   ratio %6.2f\n", name, median(a),
         bytes_a, other_name, median(b), bytes_b, median(ratios));
}

std::string dir, long_line_file, many_lines_file;
const int many_lines_count = 1000000;
std::vector<size_t> many_lines_lengths;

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

// Reads lines of the many-lines file through a fresh cache, in the order
// given; with a hint, the line table tells the cache how long the file is,
// so it keeps anchors to come back to (the drivers give none).
measured line_reads(const std::vector<int> &order, bool hint) {
  size_t total = 0;
  measured m = measure([&] {
    line_maps set;
    linemap_init(&set, 1);
    if (hint) {
      line_table = &set;
      linemap_add(&set, LC_ENTER, 0, many_lines_file.c_str(), 1);
      linemap_line_start(&set, many_lines_count, 80);
      linemap_position_for_column(&set, 1);
    }
    file_cache fc;
    for (int line : order)
      total += fc.get_source_line(many_lines_file.c_str(), line).len;
    line_table = nullptr;
    free(set.info_ordinary.maps);
    free(set.m_location_adhoc_data_map.data);
  });
  // The same bytes as the lines std::getline finds, or the timing means nothing.
  size_t expected = 0;
  for (int line : order)
    expected += many_lines_lengths[line - 1];
  if (total != expected)
    abort();
  return m;
}

std::vector<int> random_order, descending_order, ascending_order;

measured random_reads() { return line_reads(random_order, true); }
measured random_reads_no_hint() { return line_reads(random_order, false); }
measured descending_reads_no_hint() { return line_reads(descending_order, false); }
measured ascending_reads() { return line_reads(ascending_order, false); }

// What any reading into one buffer costs: the file read the way the cache
// reads it (a buffer from 4096 bytes, doubled when full, one fread of all
// free space), without finding a single line.
measured buffer_many_lines() {
  return measure([] {
    FILE *fp = fopen(many_lines_file.c_str(), "r");
    size_t size = 4096, got = 0, n;
    char *data = static_cast<char *>(malloc(size));
    while ((n = fread(data + got, 1, size - got, fp)) > 0)
      if ((got += n) == size)
        data = static_cast<char *>(realloc(data, size *= 2));
    fclose(fp);
    // Every byte looked at once, as the cache looks at every byte it reads
    // (the file holds no NUL).
    if (memchr(data, '\0', got))
      abort();
    free(data);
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
    for (int i = 1; i <= many_lines_count; ++i)
      many << "int line_" << i << " = " << i << ";\n";
  }
  {
    std::ifstream in(many_lines_file);
    std::string line;
    while (std::getline(in, line))
      many_lines_lengths.push_back(line.size());
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 10000; ++i) {
    random_order.push_back(1 + static_cast<int>(rng() % many_lines_count));
    descending_order.push_back(many_lines_count - i * (many_lines_count / 10000));
  }
  for (int i = 1; i <= many_lines_count; ++i)
    ascending_order.push_back(i);
  struct bench_case {
    const char *key, *name;
    measured (*ours)();
    const char *other_name;
    measured (*other)();
  };
  const char *getline_once_name = "getline once";
  // clang-format off
  const bench_case cases[] = {
    {"quote", "quote caret at column 100,000", quote_long_line, getline_once_name, getline_long_line},
    {"random", "10,000 random lines of 1,000,000", random_reads, getline_once_name, getline_many_lines},
    {"random-no-table", "  the same without a line table", random_reads_no_hint, getline_once_name, getline_many_lines},
    {"descending", "10,000 lines descending, no table", descending_reads_no_hint, getline_once_name, getline_many_lines},
    {"ascending", "all 1,000,000 lines ascending", ascending_reads, getline_once_name, getline_many_lines},
    {"floor", "floor: the file into one buffer", buffer_many_lines, getline_once_name, getline_many_lines},
    // What the cache adds to the floor.
    {"random-vs-floor", "10,000 random lines", random_reads, "the floor", buffer_many_lines},
  };
  // clang-format on
  for (const bench_case &c : cases) {
    bool wanted = argc <= 2;
    for (int i = 2; i < argc; ++i)
      wanted = wanted || strcmp(argv[i], c.key) == 0;
    if (wanted)
      report(c.name, pairs, c.ours, c.other_name, c.other);
  }
  std::filesystem::remove_all(dir);
  global_dc->finish();
  return 0;
}

// Insertion and lookup in hash_map against std::unordered_map, with integer
// keys and with string keys, in alternating pairs; benchmarks/run prints the
// median of the per-pair time ratios.
#include "support/hash_map.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

typedef hash_map<unsigned, unsigned, int_hash<unsigned, 0, 1>> int_map;
typedef hash_map<const char *, unsigned, nofree_string_hash> string_map;

// Keys that avoid the markers 0 and 1; the second half misses.
std::vector<unsigned> int_keys(size_t n) {
  std::mt19937 rng(42);
  std::vector<unsigned> keys(2 * n);
  for (unsigned &k : keys)
    k = rng() | 2;
  return keys;
}

std::vector<std::string> string_keys(size_t n) {
  std::mt19937 rng(43);
  std::vector<std::string> keys(2 * n);
  for (std::string &k : keys)
    k = "-fopt-" + std::to_string(rng()) + "-" + std::to_string(rng() % 1000);
  return keys;
}

void BM_IntInsert_HashMap(benchmark::State &state) {
  size_t n = state.range(0);
  std::vector<unsigned> keys = int_keys(n);
  for (auto _ : state) {
    int_map m;
    for (size_t i = 0; i < n; i++)
      m.put(keys[i], i);
    benchmark::DoNotOptimize(m.elements());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_IntInsert_UnorderedMap(benchmark::State &state) {
  size_t n = state.range(0);
  std::vector<unsigned> keys = int_keys(n);
  for (auto _ : state) {
    std::unordered_map<unsigned, unsigned> m;
    for (size_t i = 0; i < n; i++)
      m[keys[i]] = i;
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_IntLookup_HashMap(benchmark::State &state) {
  size_t n = state.range(0);
  std::vector<unsigned> keys = int_keys(n);
  int_map m;
  for (size_t i = 0; i < n; i++)
    m.put(keys[i], i);
  for (auto _ : state) {
    unsigned sum = 0;
    for (unsigned k : keys)
      if (unsigned *v = m.get(k))
        sum += *v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_IntLookup_UnorderedMap(benchmark::State &state) {
  size_t n = state.range(0);
  std::vector<unsigned> keys = int_keys(n);
  std::unordered_map<unsigned, unsigned> m;
  for (size_t i = 0; i < n; i++)
    m[keys[i]] = i;
  for (auto _ : state) {
    unsigned sum = 0;
    for (unsigned k : keys) {
      auto it = m.find(k);
      if (it != m.end())
        sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_StringInsert_HashMap(benchmark::State &state) {
  size_t n = state.range(0);
  std::vector<std::string> keys = string_keys(n);
  for (auto _ : state) {
    string_map m;
    for (size_t i = 0; i < n; i++)
      m.put(keys[i].c_str(), i);
    benchmark::DoNotOptimize(m.elements());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_StringInsert_UnorderedMap(benchmark::State &state) {
  size_t n = state.range(0);
  std::vector<std::string> keys = string_keys(n);
  for (auto _ : state) {
    std::unordered_map<std::string_view, unsigned> m;
    for (size_t i = 0; i < n; i++)
      m[keys[i]] = i;
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_StringLookup_HashMap(benchmark::State &state) {
  size_t n = state.range(0);
  std::vector<std::string> keys = string_keys(n);
  string_map m;
  for (size_t i = 0; i < n; i++)
    m.put(keys[i].c_str(), i);
  for (auto _ : state) {
    unsigned sum = 0;
    for (const std::string &k : keys)
      if (unsigned *v = m.get(k.c_str()))
        sum += *v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_StringLookup_UnorderedMap(benchmark::State &state) {
  size_t n = state.range(0);
  std::vector<std::string> keys = string_keys(n);
  std::unordered_map<std::string_view, unsigned> m;
  for (size_t i = 0; i < n; i++)
    m[keys[i]] = i;
  for (auto _ : state) {
    unsigned sum = 0;
    for (const std::string &k : keys) {
      auto it = m.find(k);
      if (it != m.end())
        sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}

// Each case of hash_map beside its std::unordered_map counterpart.
struct Pair {
  const char *name;
  void (*ours)(benchmark::State &);
  void (*theirs)(benchmark::State &);
};

const Pair pairs[] = {
    {"IntInsert", BM_IntInsert_HashMap, BM_IntInsert_UnorderedMap},
    {"IntLookup", BM_IntLookup_HashMap, BM_IntLookup_UnorderedMap},
    {"StringInsert", BM_StringInsert_HashMap, BM_StringInsert_UnorderedMap},
    {"StringLookup", BM_StringLookup_HashMap, BM_StringLookup_UnorderedMap},
};

// Small tables (option and JSON object sizes) and a large one.
const int sizes[] = {16, 256, 65536};

} // namespace

// Registers ROUNDS rounds of every pair, each side right after the other
// (CASE/rN/hash_map/SIZE and CASE/rN/unordered_map/SIZE, the order flipped
// every other round): the library runs them in that order, so both sides
// of a pair meet the machine in the same state and neither always goes
// first. "--rounds=N" (default 9) is taken out of the arguments; the rest
// go to the library.
int main(int argc, char **argv) {
  int rounds = 9;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--rounds=", 9) == 0)
      rounds = atoi(argv[i] + 9);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  for (int r = 0; r < rounds; ++r)
    for (const Pair &p : pairs)
      for (int size : sizes) {
        std::string prefix = std::string(p.name) + "/r" + std::to_string(r);
        for (int side = 0; side < 2; ++side)
          if ((side + r) % 2 == 0)
            benchmark::RegisterBenchmark((prefix + "/hash_map").c_str(), p.ours)
                ->Arg(size);
          else
            benchmark::RegisterBenchmark((prefix + "/unordered_map").c_str(), p.theirs)
                ->Arg(size);
      }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Insertion and lookup in hash_map against std::unordered_map, with integer
// keys and with string keys; benchmarks/run prints the time ratios.
#include "support/hash_map.h"

#include <benchmark/benchmark.h>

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

// Small tables (option and JSON object sizes) and a large one.
#define SIZES Arg(16)->Arg(256)->Arg(65536)
BENCHMARK(BM_IntInsert_HashMap)->SIZES;
BENCHMARK(BM_IntInsert_UnorderedMap)->SIZES;
BENCHMARK(BM_IntLookup_HashMap)->SIZES;
BENCHMARK(BM_IntLookup_UnorderedMap)->SIZES;
BENCHMARK(BM_StringInsert_HashMap)->SIZES;
BENCHMARK(BM_StringInsert_UnorderedMap)->SIZES;
BENCHMARK(BM_StringLookup_HashMap)->SIZES;
BENCHMARK(BM_StringLookup_UnorderedMap)->SIZES;

} // namespace

BENCHMARK_MAIN();

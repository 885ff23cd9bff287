// Typical diagnostic messages through the pretty printer: nanoseconds and
// heap allocations per message, measured after a warm-up message.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "diagnostics/pretty_print.h"
#include "diagnostics/urlifier.h"

// Every heap allocation of this program passes through these counters.
static size_t allocation_count = 0;

#if defined(__GLIBC__)
// These are glibc's own allocator entry points, so the replacements below can count a call and
// pass it on without calling back into themselves.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

// Replacing malloc, calloc and realloc also counts blocks that C code and the C library ask for. A
// realloc counts as one allocation even when it only resizes a block.
extern "C" void *malloc(size_t size) {
  allocation_count++;
  return __libc_malloc(size);
}
extern "C" void *calloc(size_t count, size_t size) {
  allocation_count++;
  return __libc_calloc(count, size);
}
extern "C" void *realloc(void *block, size_t size) {
  allocation_count++;
  return __libc_realloc(block, size);
}
#endif

// On glibc this goes straight to __libc_malloc, so each new is counted once and not again by the
// malloc replacement. Elsewhere malloc is not replaced, and the count is taken here alone.
void *operator new(size_t size) {
  allocation_count++;
#if defined(__GLIBC__)
  return __libc_malloc(size);
#else
  return malloc(size);
#endif
}
// Every block comes from the malloc family, so both forms of delete give it back with free.
void operator delete(void *block) noexcept { free(block); }
void operator delete(void *block, size_t) noexcept { free(block); }

namespace {

// kAvgIterations divides the total by the iteration count: 3,000 allocations over 1,000 iterations
// reports 3 per message.
void report(benchmark::State &state, size_t allocations) {
  state.counters["allocs_per_msg"] = benchmark::Counter(
      static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// %qs and %<...%> are the printer's quoting directives; the baseline writes plain quotes in their
// place.
void typical_message(pretty_printer *pp, int i) {
  pp_printf(pp, "unused variable %qs in function %<%s%> [%d of %u]", "counter", "main", i,
            42u);
}

// The same message through the C library, as the baseline for ratios.
void BM_snprintf_baseline(benchmark::State &state) {
  char buffer[256];
  int i = 0;
  for (auto _ : state) {
    snprintf(buffer, sizeof buffer, "unused variable '%s' in function '%s' [%d of %u]",
             "counter", "main", i++, 42u);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_snprintf_baseline);

void BM_pp_printf(benchmark::State &state) {
  pretty_printer pp;
  // The warm-up message lets the output buffer grow once before the count is taken. Growth it
  // would cause later is then left out of the per-message figure.
  typical_message(&pp, 0);
  pp_clear_output_area(&pp);
  size_t before = allocation_count;
  int i = 0;
  for (auto _ : state) {
    typical_message(&pp, i++);
    benchmark::DoNotOptimize(pp_formatted_text(&pp));
    // Clearing after each message keeps the output from piling up across iterations.
    pp_clear_output_area(&pp);
  }
  report(state, allocation_count - before);
}
BENCHMARK(BM_pp_printf);

void BM_pp_printf_prefixed_wrapped(benchmark::State &state) {
  pretty_printer pp(60);
  pp.wrap_rule = PREFIXING_RULE_EVERY_LINE;
  // The prefix's copy and the other setup run before the count starts.
  pp_set_prefix(&pp, strdup("tolvar: error: "));
  pp.show_color = true;
  typical_message(&pp, 0);
  pp_clear_output_area(&pp);
  size_t before = allocation_count;
  int i = 0;
  for (auto _ : state) {
    typical_message(&pp, i++);
    pp_printf(&pp, " and a longer tail of words that will need wrapping at sixty");
    benchmark::DoNotOptimize(pp_formatted_text(&pp));
    pp_clear_output_area(&pp);
  }
  report(state, allocation_count - before);
}
BENCHMARK(BM_pp_printf_prefixed_wrapped);

// Links nothing: measures the quoted-span bookkeeping alone.
class null_urlifier : public urlifier {
public:
  // Returning null for every quoted span means no link is ever added.
  char *get_url_for_quoted_text(const char *, size_t) const override { return nullptr; }
};

void BM_pp_format_with_urlifier(benchmark::State &state) {
  pretty_printer pp;
  pp.url_format = URL_FORMAT_BEL;
  null_urlifier u;
  auto message = [&](int i) {
    const char *fmt = "option %<-W%s%> is unknown; did you mean %qs? [%d]";
    // A variadic lambda yields the va_list that text_info carries. Here "unusd" fills %s,
    // "-Wunused" fills %qs and i fills %d.
    auto run = [&](const char *f, ...) {
      va_list ap;
      va_start(ap, f);
      text_info text(f, &ap, 0);
      pp_format(&pp, &text, &u);
      pp_output_formatted_text(&pp, &u);
      va_end(ap);
    };
    run(fmt, "unusd", "-Wunused", i);
  };
  message(0);
  pp_clear_output_area(&pp);
  size_t before = allocation_count;
  int i = 0;
  for (auto _ : state) {
    message(i++);
    benchmark::DoNotOptimize(pp_formatted_text(&pp));
    pp_clear_output_area(&pp);
  }
  report(state, allocation_count - before);
}
BENCHMARK(BM_pp_format_with_urlifier);

} // namespace

// This supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();

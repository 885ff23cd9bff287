// A shared library with its own call chain.
namespace lib {
volatile int seen;

__attribute__((always_inline)) static inline int scale(int x) {
  seen = x;
  return x * 5;
}

__attribute__((noinline)) static int helper(int x) { return scale(x) - 1; }

__attribute__((noinline)) int entry(int x) { return helper(x) + seen; }
} // namespace lib

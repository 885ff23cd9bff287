/* Second unit of the DWARF-version fixtures. */
extern volatile int state;

static inline __attribute__((always_inline)) int scaled(int x) {
  state = x * 3;
  return state;
}

__attribute__((noinline)) int second_unit(int x) {
  if (x > 10)
    return scaled(x) + 1;
  return scaled(x + 4) - 1;
}

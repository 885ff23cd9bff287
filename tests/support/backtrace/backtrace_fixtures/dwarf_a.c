/* First unit of the DWARF-version fixtures: inlined calls two deep. */
volatile int state;

static inline __attribute__((always_inline)) int inner(int x) {
  state = x;
  return x * 7;
}

static inline __attribute__((always_inline)) int middle(int x) {
  state += 2;
  return inner(x) + 5;
}

int second_unit(int x);

__attribute__((noinline)) int first(int x) {
  int y = middle(x);
  state = y;
  return y + second_unit(y);
}

__attribute__((noinline)) static int helper(int x) { return first(x) - state; }

int main(void) { return helper(3); }

/* Functions with internal linkage, which the symbol table lists as local
   symbols, between external ones. */
volatile int counter;

__attribute__((noinline)) static int local_one(int x) {
  counter += x;
  return x + 1;
}

__attribute__((noinline)) static int local_two(int x) {
  counter -= x;
  return local_one(x) * 2;
}

__attribute__((noinline)) int local_chain(int x) { return local_two(x) + local_one(x); }

__attribute__((noinline)) static int local_last(int x) { return x ^ counter; }

int (*volatile keep_last)(int) = local_last;

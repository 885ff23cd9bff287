// A call chain deeper than a backtrace report prints, with inlined calls
// and functions whose names need demangling. No C library (no SDK here).
namespace demo {
volatile int sink;

__attribute__((always_inline)) static inline int twice(int x) {
  sink = x;
  return x * 2;
}

__attribute__((always_inline)) static inline int wrapped(int x) {
  sink = x + 1;
  return twice(x) + 3;
}

#ifdef OTHER_LINK
#define SALT 7
#else
#define SALT 1
#endif

#define LEVEL(n, next)                                                                   \
  __attribute__((noinline)) int f##n(int x) {                                            \
    sink = n;                                                                            \
    return next(x + SALT) + 1;                                                           \
  }

__attribute__((noinline)) int bottom(int x) { return wrapped(x) + sink; }
LEVEL(24, bottom)
LEVEL(23, f24)
LEVEL(22, f23)
LEVEL(21, f22)
LEVEL(20, f21)
LEVEL(19, f20)
LEVEL(18, f19)
LEVEL(17, f18)
LEVEL(16, f17)
LEVEL(15, f16)
LEVEL(14, f15)
LEVEL(13, f14)
LEVEL(12, f13)
LEVEL(11, f12)
LEVEL(10, f11)
LEVEL(9, f10)
LEVEL(8, f9)
LEVEL(7, f8)
LEVEL(6, f7)
LEVEL(5, f6)
LEVEL(4, f5)
LEVEL(3, f4)
LEVEL(2, f3)
LEVEL(1, f2)
LEVEL(0, f1)
} // namespace demo

extern "C" int local_chain(int x);

int main() { return demo::f0(2) + local_chain(3); }

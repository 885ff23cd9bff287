// Third unit of the DWARF-version fixtures, in C++: a member function named
// through its in-class declaration, and a type that -fdebug-types-section moves
// into a type unit ahead of the compile unit.
extern "C" volatile int state;

namespace geo {
struct point {
  int x, y;
  __attribute__((noinline)) int sum() const { return x + y + state; }
};
} // namespace geo

extern "C" __attribute__((noinline)) int third_unit(int v) {
  geo::point p{v, state};
  return p.sum() * 2;
}

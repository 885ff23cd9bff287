/*
 * Defines templates whose mangled names carry expressions, such as fold expressions, sizeof, and
 * the decltype return types of calls, member calls, operators, casts and new. It adds template
 * template parameters, a broad set of member operators, an inline namespace, local classes and
 * lambdas, a vector type and nested function-pointer declarators. run() instantiates and calls
 * most of them.
 */
#include <vector>
#include <string>
#include <cstddef>
template <class T> struct Box { T t; template <class U> Box(U &&u) : t(u) {} Box(const Box &) = default; ~Box() {} };
template <class T> auto get(T &&t) -> decltype(t.t) & { return t.t; }
// A right fold here and a left fold below mangle differently.
template <class... Args> int count(Args... args) { return (args + ... + 0); }
template <class... Args> int count_left(Args... args) { return (0 + ... + args); }
template <class T> typename T::value_type first(const T &c) { return c.front(); }
template <class T, std::size_t N> constexpr std::size_t size(T (&)[N]) { return N; }
// sizeof(T) inside an array bound inside a parameter type.
template <class T> void sizeof_t(char (*)[sizeof(T)]) {}
template <class T> auto member(T *p) -> decltype(p->size()) { return p->size(); }
template <class T> auto call(T t) -> decltype(t(1, 2)) { return t(1, 2); }
template <class T> auto neg(T t) -> decltype(-t) { return -t; }
template <class T> auto idx(T t) -> decltype(t[0]) { return t[0]; }
template <class T> auto cond(T t) -> decltype(t ? 1 : 2) { return t ? 1 : 2; }
template <class T> auto cast(T t) -> decltype(static_cast<long>(t)) { return t; }
template <class T> auto newed(T) -> decltype(new T(1)) { return new T(1); }
template <template <class> class TT> struct TTHolder {};
// A template template parameter, deduced from TTHolder<Tmpl>.
template <template <class> class TT> void ttf(TTHolder<TT>) {}
template <class T> struct Tmpl {};
struct Ops { int operator()(int) { return 0; } Ops &operator<<(int) { return *this; } Ops &operator=(const Ops &) = default; bool operator==(const Ops &) const { return true; }
  void *operator new(std::size_t n) { return ::operator new(n); } void operator delete(void *p) { ::operator delete(p); }
  Ops &operator++() { return *this; } Ops operator++(int) { return *this; } int operator->*(int) { return 0; } explicit operator bool() const { return true; } };
template <class T> void shl(T t) { t << 1; }
// An explicit specialization alongside the primary template.
template <> void shl<int>(int) {}
template <class T> Ops &operator<<(Ops &o, T) { return o; }
namespace std_like { inline namespace v1 { struct InNs { static int s; }; int InNs::s = 1; } }
// A class and a lambda local to a member function, named through the enclosing function.
struct Local { int f() { struct L { int g() { return 1; } }; auto lam = [] { return 2; }; return L().g() + lam(); } };
// A lambda inside a default argument.
int defarg(int x = [] { return 4; }()) { return x; }
struct alignas(16) Vec { float x, y, z, w; };
typedef float v4f __attribute__((vector_size(16)));
void vec(v4f) {}
void restr(int *__restrict p) {}
void ellipsis(int, ...) {}
// A pointer to a function that returns a function pointer, a nested declarator.
void fnptr_ret(int (*(*)(int))(double)) {}
void memfn(int (Ops::*)(int)) {}
int run() {
  Box<int> b(3); get(b);
  std::vector<int> v{1}; first(v); member(&v);
  int arr[7]; size(arr); sizeof_t<double>(nullptr);
  call([](int a, int b) { return a + b; }); neg(2); idx(arr); cond(1); cast(2); delete newed(2);
  ttf(TTHolder<Tmpl>{}); Ops o; o << 1; o << 2.0; shl(o); shl(1); ++o; o++;
  vec(v4f{}); restr(nullptr); ellipsis(1, 2); fnptr_ret(nullptr); memfn(&Ops::operator());
  return count(1, 2, 3) + count_left(1, 2) + Local().f() + defarg() + std_like::InNs::s;
}

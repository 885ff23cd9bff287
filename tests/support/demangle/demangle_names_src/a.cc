/*
 * Defines and calls a wide spread of C++ entities so that the compiled object holds symbols of
 * many mangled-name forms. The namespaces, templates and classes above use() each give one or more
 * distinct forms. use() instantiates and calls them, together with standard-library containers,
 * lambdas and a local static, so that their symbols are emitted.
 */
#include <map>
#include <vector>
#include <string>
#include <memory>
#include <functional>
#include <algorithm>
#include <tuple>
#include <iostream>
#include <sstream>
#include <unordered_map>
#include <optional>
#include <variant>
namespace ns { namespace inner {
// A class template with a type argument and an int argument, plus a member operator.
template <typename T, int N> struct Arr { T v[N]; T &operator[](int i) { return v[i]; } };
struct S { int x; S operator+(const S &o) const { return {x + o.x}; } bool operator<(const S &o) const { return x < o.x; }
  operator int() const { return x; } template <class U> operator U*() const { return nullptr; }
  // Ref-qualified overloads of one member, plus a virtual destructor and two constructors.
  void f() const & {} void f() && {} virtual ~S() {} S() : x(0) {} S(int a) : x(a) {} };
// A virtual base gives constructors and destructors more than one ABI variant.
struct D : virtual S { D() {} ~D() {} virtual void g() {} };
template <class... Ts> void pack(Ts &&...ts) { (void)sizeof...(Ts); }
// The trailing return type puts the expression t + 1 into the function's mangled name.
template <class T> auto dec(T t) -> decltype(t + 1) { return t + 1; }
template <int N> struct Fixed { char c[N]; };
template <class T, class U> T pair_first(std::pair<T, U> p) { return p.first; }
}
namespace { int anon(int x) { return x * 2; } struct Hidden { void m() {} }; }
}
template <class T> struct Outer { template <class U> struct In { static void run(U, T) {} }; };
int (*fp)(int, double) = nullptr;
// Parameters of function-pointer, pointer-to-ref-qualified-const-member and pointer-to-data-member
// type.
void takes_fn(int (*)(char), void (ns::inner::S::*)() const &, int ns::inner::S::*) {}
void arrays(int (&)[3], const char (*)[4][5]) {}
template <class T> void tp(T &&t, const T &u, volatile std::remove_reference_t<T> *v) {}
// A thread_local variable, which gets TLS wrapper and initialisation functions.
thread_local int tls = 3;
struct Base { virtual void v() {} virtual ~Base() {} };
struct Mid1 : virtual Base { void v() override {} };
struct Mid2 : virtual Base { void v() override {} };
// Overrides reached through virtual bases in a diamond, which need virtual thunks.
struct Diamond : Mid1, Mid2 { void v() override {} };
template <unsigned long N> void lit(char (&)[N]) {}
template <bool B> void boolean() {}
template <long L> void longlit() {}
template <class T, T V> void nontype() {}
enum class Color { red, green };
template <Color C> void enumlit() {}
// Builtin types that each have their own mangled code.
void complexes(_Complex double, __int128, unsigned __int128, char16_t, char32_t, wchar_t, long double, __float128) {}
void nullp(decltype(nullptr)) {}
int use() {
  std::map<std::string, std::vector<int>> m; m["a"].push_back(1);
  std::unordered_map<int, std::string> um; um[1] = "x";
  auto lam = [](int a, double b) { return a + b; };
  auto glam = [](auto x, auto &&y) { return x; };
  static int counter = 0; counter++;
  std::function<int(int)> f = [&](int z) { return z + counter; };
  std::vector<ns::inner::S> v(3); std::sort(v.begin(), v.end());
  ns::inner::pack(1, 2.0, 'c', v);
  ns::inner::Arr<long, 4> arr; arr[1] = 2;
  ns::inner::dec(3.0f);
  std::shared_ptr<ns::inner::D> sp = std::make_shared<ns::inner::D>();
  std::unique_ptr<int[]> up(new int[3]);
  std::tuple<int, char, std::string> t{1, 'a', "b"};
  std::ostringstream os; os << std::get<2>(t) << 3.5;
  std::optional<int> o = 3; std::variant<int, float, std::string> var = 2.0f;
  Outer<int>::In<char>::run('a', 1);
  // Non-type template arguments: a deduced array bound, true and false, a negative long, a typed
  // value and an enumerator.
  char buf[4]; lit(buf); boolean<true>(); boolean<false>(); longlit<-5>(); nontype<unsigned, 7u>(); enumlit<Color::green>();
  tp(1, 2, &counter); tp<int&>(counter, counter, nullptr);
  int a3[3]; arrays(a3, nullptr); takes_fn(nullptr, &ns::inner::S::f, &ns::inner::S::x);
  Diamond d; d.v();
  ns::inner::S s1, s2; int conv = s1 + s2; int *pp = s1; (void)pp;
  ns::inner::pair_first(std::make_pair(1, 2.0));
  ns::anon(3); ns::Hidden().m();
  return lam(1, 2) + glam(1, 2) + f(conv) + tls + o.value() + (int)std::get<1>(var) + (int)os.str().size();
}

/*
 * Adds C++20 and vendor forms: concepts and requires clauses, structured bindings, an ABI tag,
 * covariant and virtual-base overrides, unnamed types, char8_t and auto template arguments, nested
 * and generic lambdas, and an address-space qualifier. run3() calls them.
 */
#include <concepts>
#include <cstddef>
#include <string>
template <class T> concept Small = sizeof(T) <= 4;
template <Small T> T twice(T t) { return t + t; }
template <class T> requires std::integral<T> T half(T t) { return t / 2; }
template <class T> void constrained(T) requires (sizeof(T) > 1) {}
struct Point { int x, y; };
// Structured bindings at namespace scope here and as a local static below.
static auto [px, py] = Point{1, 2};
inline auto &sb() { static auto [a, b] = Point{3, 4}; return a; }
struct [[gnu::abi_tag("tagged")]] Tagged { int f() { return 1; } };
Tagged make_tagged() { return {}; }
struct B0 { virtual B0 *clone() { return this; } virtual ~B0() {} };
struct B1 { virtual ~B1() {} int pad; };
// Cov overrides clone with a covariant return through its second base, which needs a
// this-adjusting thunk.
struct Cov : B1, B0 { Cov *clone() override { return this; } };
struct V0 { virtual void f() {} };
struct V1 : virtual V0 { void f() override {} };
struct V2 : virtual V0 {};
struct V3 : V1, V2 {};
typedef struct { int a; } Unnamed;
void take_unnamed(Unnamed) {}
enum { AnonEnumerator = 3 };
template <class T> void anon_enum(T) {}
thread_local std::string tls_str = "x";
int local_static() { static std::string s = "y"; return (int)s.size(); }
template <class T> struct Nest { struct Inner { template <class U> static U get(T, U u) { return u; } }; };
template <char8_t C> void ch8() {}
template <class F> int apply(F f) { return f(); }
// Lambdas nested inside lambdas, one of them generic with a parameter pack.
int nested_lambdas() { return apply([] { return apply([] { return 1; }) + apply([](auto... xs) { return sizeof...(xs); }); }); }
void defaulted(int x = [] { static int q; return q; }()) {}
__attribute__((noinline)) static int clone_me(int x, int y) { return x * y + 7; }
int use_clone(int x) { return clone_me(x, 3) + clone_me(x, 3); }
template <class... T> struct Tup {};
template <class... T> void tup(Tup<T...>, T...) {}
// An auto non-type parameter, used with an int, a char and nullptr.
template <auto V> void autov() {}
// A pointer qualified with an address space, a vendor qualifier.
void vendor(int __attribute__((address_space(1))) *p) {}
int run3() {
  twice(2); half(4); constrained(2L); sb(); make_tagged().f(); Cov c; c.clone(); V3 v3; v3.f();
  take_unnamed({}); anon_enum(AnonEnumerator); local_static(); Nest<int>::Inner::get(1, 2.0);
  ch8<u8'a'>(); nested_lambdas(); defaulted(); use_clone(3); tup(Tup<int, char>{}, 1, 'c'); tup(Tup<>{});
  autov<5>(); autov<'c'>(); autov<nullptr>(); vendor(nullptr);
  return px + py + (int)tls_str.size();
}

// The demangler: the documented cases, one row per operator code, built-in
// type and special name, the limits, the output forms of each entry point,
// and the bounds on memory and output.
#include "support/demangle/cp_demangle.h"
#include "support/demangle/demangle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

// PARAMS turns on parameter lists: "_Z1fv" prints "f()" with it and just "f" with options 0.
constexpr int PARAMS = DEMANGLE_OPT_PARAMS;
// The value is kept exactly as the report passes it, and DocumentedCases checks that with it
// "_Z1fv" still prints "f()".
constexpr int BACKTRACE = 0x400B; // what the internal-error report passes
// TYPES lets a bare type be read on its own: "i" gives "int" with it and null without it.
constexpr int TYPES = DEMANGLE_OPT_TYPES;
// Rows with these options print scopes with dots, use Java names such as "boolean" and "byte", and
// put a return type after the parameter list.
constexpr int JAVA = PARAMS | DEMANGLE_OPT_JAVA | DEMANGLE_OPT_RET_POSTFIX;

// The demangled text, or "<null>".
std::string demangle(const std::string &mangled, int options) {
  // The result is a heap buffer, or null when the name is refused.
  char *r = cplus_demangle_v3(mangled.c_str(), options);
  // Mapping null to a fixed string lets a refused name be compared with EXPECT_EQ like any other
  // result.
  std::string s = r ? r : "<null>";
  // The text is already copied into s, so the buffer can be released here; free(nullptr) does
  // nothing, so there is no branch.
  free(r);
  return s;
}

// One table row: the input, the option bits it is demangled with, and the exact text expected, or
// "<null>" when the name must be refused.
struct demangle_case {
  const char *mangled;
  int options;
  const char *expected;
};

// Each row is demangled on its own and checked with EXPECT, so every wrong row is reported, not
// only the first; the message gives the input and the options in hex.
void check_cases(const std::vector<demangle_case> &cases) {
  for (const demangle_case &c : cases)
    EXPECT_EQ(demangle(c.mangled, c.options), c.expected)
        << c.mangled << " options 0x" << std::hex << c.options;
}

// Clone suffixes print only when parameter lists are on, and a bare trailing dot is refused. A
// back reference one past the candidates, an unknown constructor kind ("D3") and a "_GLOBAL__"
// name with an unknown letter or nothing after it are all refused.
TEST(Demangle, DocumentedCases) {
  check_cases({
      {"_Z1fv", BACKTRACE, "f()"},
      {"_Z1fv", 0, "f"},
      {"_Z1fv", 0x1, "f()"},
      {"_GLOBAL__I__Z3foov", PARAMS, "global constructors keyed to foo()"},
      {"_GLOBAL__D_bar", PARAMS, "global destructors keyed to bar"},
      {"_GLOBAL_$I__Z3foov", PARAMS, "global constructors keyed to foo()"},
      {"_GLOBAL__X_bar", PARAMS, "<null>"},
      {"_GLOBAL__I_", PARAMS, "<null>"},
      {"i", 0, "<null>"},
      {"i", TYPES, "int"},
      {"", PARAMS, "<null>"},
      {"f", PARAMS, "<null>"},
      {"_ZNKSt6vectorIiSaIiEE4sizeEv", PARAMS,
       "std::vector<int, std::allocator<int> >::size() const"},
      // The abbreviation is spelled out before a constructor.
      {"_ZNSsC1Ev", PARAMS,
       "std::basic_string<char, std::char_traits<char>, std::allocator<char> "
       ">::basic_string()"},
      {"_ZNSs4sizeEv", PARAMS, "std::string::size()"},
      {"_ZNSs4sizeEv", PARAMS | DEMANGLE_OPT_VERBOSE,
       "std::basic_string<char, std::char_traits<char>, std::allocator<char> >::size()"},
      {"_Z3foov.constprop.0.cold", PARAMS, "foo() [clone .constprop.0] [clone .cold]"},
      {"_Z3foov.constprop.0.cold", 0, "foo"},
      {"_Z3foov.isra.0.123", PARAMS, "foo() [clone .isra.0.123]"},
      {"_Z3foov.", PARAMS, "<null>"},
      {"_ZN12_GLOBAL__N_13fooEv", PARAMS, "(anonymous namespace)::foo()"},
      {"_Z1fIiEvT_", PARAMS, "void f<int>(int)"},
      {"_Z1f1AS_", PARAMS, "f(A, A)"},
      {"_Z1f1AS0_", PARAMS, "<null>"}, // one past the candidates
      {"_Z1fPFviE", PARAMS, "f(void (*)(int))"},
      {"_Z1fRA3_i", PARAMS, "f(int (&) [3])"},
      {"_Z1fM1AKFvvE", PARAMS, "f(void (A::*)() const)"},
      {"_Z1fSt6vectorIS_IiEE", PARAMS, "f(std::vector<std::vector<int> >)"},
      {"_ZlsIiEvi", PARAMS, "void operator<< <int>(int)"},
      {"FiiE", TYPES | DEMANGLE_OPT_RET_POSTFIX, "(int)int"},
      {"FiiE", TYPES, "int (int)"},
      {"FiiE", TYPES | DEMANGLE_OPT_RET_DROP, "(int)"},
      {"_ZZ1fvENKUliE_clEi", PARAMS, "f()::{lambda(int)#1}::operator()(int) const"},
      {"_Z1fIiJEEvv", PARAMS, "void f<int>()"},
      {"_Z1fIJEEvv", PARAMS, "void f<>()"},
      {"_Z1fIJEiEvv", PARAMS, "void f<int>()"},
      {"_Z1fIiJEcEvv", PARAMS, "void f<int, char>()"},
      {"_Z1fIJEJEiJEEvv", PARAMS, "void f<int>()"},
      {"_Z1fILi5EEvv", PARAMS, "void f<5>()"},
      {"_Z1fILm5EEvv", PARAMS, "void f<5ul>()"},
      {"_Z1fILb1EEvv", PARAMS, "void f<true>()"},
      {"_Z1fILc97EEvv", PARAMS, "void f<(char)97>()"},
      {"_ZN1AC2Ev", PARAMS, "A::A()"},
      {"_ZN1AD0Ev", PARAMS, "A::~A()"},
      {"_ZN1AD3Ev", PARAMS, "<null>"},
  });
}

// The printed shapes: packs expanded into lists, qualifiers and ref-qualifiers, nested
// declarators, expressions inside decltype, literals, lambdas and the Java forms.
TEST(Demangle, OutputForms) {
  check_cases({
      {"_Z1fIJiEEvDpT_", PARAMS, "void f<int>(int)"},
      {"_Z1fIJicEEvDpT_", PARAMS, "void f<int, char>(int, char)"},
      {"_ZZ1fvEN1AUt_E", PARAMS, "f()::A::{unnamed type#1}"},
      {"_ZNK1AIiE1fIcEEvv", PARAMS, "void A<int>::f<char>() const"},
      {"_ZN1AcvT_IiEEv", PARAMS, "A::operator int<int>()"},
      {"_ZZ1fvEs", PARAMS, "f()::string literal"},
      {"_ZZ1fvEd_NKUlvE_clEv", PARAMS,
       "f()::{default arg#1}::{lambda()#1}::operator()() const"},
      {"_ZN1AB3tagC1Ev", PARAMS, "A[abi:tag]::A()"},
      {"_ZN1Ali1xEv", PARAMS, "A::operator\"\" x()"},
      {"_ZW3foo1fv", PARAMS, "f@foo()"},
      {"_ZDC1a1bE", PARAMS, "[a, b]"},
      {"_ZNR1A1fEv", PARAMS, "A::f() &"},
      {"_ZNKO1A1fEv", PARAMS, "A::f() const &&"},
      {"_ZNVK1A1fEv", PARAMS, "A::f() const volatile"},
      {"_Z1fPVKi", PARAMS, "f(int const volatile*)"},
      {"_Z1fA2_A3_i", PARAMS, "f(int [2][3])"},
      {"_Z1fPKA3_i", PARAMS, "f(int const (*) [3])"},
      {"_Z1fDv4_f", PARAMS, "f(float __vector(4))"},
      {"_Z1fCd", PARAMS, "f(double _Complex)"},
      {"_Z1fU3fooi", PARAMS, "f(int foo)"},
      {"_Z1fu3foo", PARAMS, "f(foo)"},
      {"_Z1fOi", PARAMS, "f(int&&)"},
      {"_Z1fPFPFidEiE", PARAMS, "f(int (*(*)(int))(double))"},
      {"_Z1fPDoFvvE", PARAMS, "f(void (*)() noexcept)"},
      {"_Z1fPDwiEFvvE", PARAMS, "f(void (*)() throw(int))"},
      {"_Z1fPDxFvvE", PARAMS, "f(void (*)() transaction_safe)"},
      {"_Z1fIiEDTplfp_Li1EET_", PARAMS, "decltype ({parm#1}+(1)) f<int>(int)"},
      {"_Z1fIiEDTcl1gfp_EET_", PARAMS, "decltype (g({parm#1})) f<int>(int)"},
      {"_Z1fIiEDTixfp_Li0EET_", PARAMS, "decltype ({parm#1}[0]) f<int>(int)"},
      {"_Z1fIiEDTgtfp_Li0EET_", PARAMS, "decltype (({parm#1}>(0))) f<int>(int)"},
      {"_Z1fIiEDTscdfp_ET_", PARAMS,
       "decltype (static_cast<double>({parm#1})) f<int>(int)"},
      {"_Z1fIiEDTqufp_Li1ELi2EET_", PARAMS, "decltype ({parm#1}?(1) : (2)) f<int>(int)"},
      {"_Z1fIiEDTnw_T_piLi1EEES0_", PARAMS, "decltype (new int(1)) f<int>(int)"},
      {"_Z1fIiEDTppfp_ET_", PARAMS, "decltype ({parm#1}++) f<int>(int)"},
      {"_Z1fIiEDTpp_fp_ET_", PARAMS, "decltype (++{parm#1}) f<int>(int)"},
      {"_Z1fIiEDTstT_ET_", PARAMS, "decltype (sizeof (int)) f<int>(int)"},
      {"_Z1fIJiiEEDTsZT_EDpT_", PARAMS, "decltype (2) f<int, int>(int, int)"},
      {"_Z1fIJiEEDTflplfp_EDpT_", PARAMS, "decltype ((...+{parm#1})) f<int>(int)"},
      {"_Z1fIiEDTcvdfp_ET_", PARAMS, "decltype ((double){parm#1}) f<int>(int)"},
      {"_Z1fIiEvPAstT__i", PARAMS, "void f<int>(int (*) [sizeof (int)])"},
      {"_Z1fILin5EEvv", PARAMS, "void f<-5>()"},
      {"_Z1fILd3ff0000000000000EEvv", PARAMS, "void f<(double)[3ff0000000000000]>()"},
      {"_Z1fILb0EEvv", PARAMS, "void f<false>()"},
      {"_Z1fILy7EEvv", PARAMS, "void f<7ull>()"},
      {"_Z1fIRiEvOT_", PARAMS, "void f<int&>(int&)"},
      {"_Z1fIOiEvRT_", PARAMS, "void f<int&&>(int&)"},
      {"_ZZ1fvENKUlT_E_clIiEEDaS_", PARAMS,
       "auto f()::{lambda(auto:1)#1}::operator()<int>(int) const"},
      {"_ZZ1fvENKUlTyT_E_clIiEEDaS_", PARAMS,
       "auto f()::{lambda<typename $T0>($T0)#1}::operator()<int>(int) const"},
      {"_Z1fIiEvT_Q1gIS0_E", PARAMS, "void f<int>(int) requires g<int>"},
      {"_ZN3foo8__U0041_Ev", JAVA, "foo.A()"},
      {"_ZN4java4lang6Object3fooEP6JArrayIiE", JAVA, "java.lang.Object.foo(int[])"},
      {"_ZN4java4lang6Object3fooEP6JArrayIiE", PARAMS,
       "java::lang::Object::foo(JArray<int>*)"},
      {"_ZN1A1fEic", JAVA, "A.f(int, byte)"},
  });
}

// One row per operator code, used as a function name. ORDER OPERATORS: the
// rows follow the parser's table.
TEST(Demangle, EveryOperatorCode) {
  // A pair of an operator's two-letter code and the text printed for it.
  struct row {
    const char *code;
    const char *printed;
  };
  // The rows must have the same count and order as cplus_demangle_operators; the assertion and the
  // loop below check both.
  const row rows[] = {
      {"aN", "operator&="},
      {"aS", "operator="},
      {"aa", "operator&&"},
      {"ad", "operator&"},
      {"an", "operator&"},
      {"at", "operator alignof"},
      {"aw", "operator co_await"},
      {"az", "operator alignof"},
      {"cc", "operator const_cast"},
      {"cl", "operator()"},
      {"cm", "operator,"},
      {"co", "operator~"},
      {"dV", "operator/="},
      {"dX", "operator[...]="},
      {"da", "operator delete[]"},
      {"dc", "operator dynamic_cast"},
      {"de", "operator*"},
      {"di", "operator="},
      {"dl", "operator delete"},
      {"ds", "operator.*"},
      {"dt", "operator."},
      {"dv", "operator/"},
      {"dx", "operator]="},
      {"eO", "operator^="},
      {"eo", "operator^"},
      {"eq", "operator=="},
      {"fL", "operator..."},
      {"fR", "operator..."},
      {"fl", "operator..."},
      {"fr", "operator..."},
      {"ge", "operator>="},
      {"gs", "operator::"},
      {"gt", "operator>"},
      {"ix", "operator[]"},
      {"lS", "operator<<="},
      {"le", "operator<="},
      {"li", "operator\"\" x"},
      {"ls", "operator<<"},
      {"lt", "operator<"},
      {"mI", "operator-="},
      {"mL", "operator*="},
      {"mi", "operator-"},
      {"ml", "operator*"},
      {"mm", "operator--"},
      {"na", "operator new[]"},
      {"ne", "operator!="},
      {"ng", "operator-"},
      {"nt", "operator!"},
      {"nw", "operator new"},
      {"nx", "operator noexcept"},
      {"oR", "operator|="},
      {"oo", "operator||"},
      {"or", "operator|"},
      {"pL", "operator+="},
      {"pl", "operator+"},
      {"pm", "operator->*"},
      {"pp", "operator++"},
      {"ps", "operator+"},
      {"pt", "operator->"},
      {"qu", "operator?"},
      {"rM", "operator%="},
      {"rS", "operator>>="},
      {"rc", "operator reinterpret_cast"},
      {"rm", "operator%"},
      {"rs", "operator>>"},
      {"sP", "operator sizeof..."},
      {"sZ", "operator sizeof..."},
      {"sc", "operator static_cast"},
      {"ss", "operator<=>"},
      {"st", "operator sizeof"},
      {"sz", "operator sizeof"},
      {"tr", "operator throw"},
      {"tw", "operator throw"},
  };
  // An ASSERT rather than an EXPECT: with a wrong count, the indexed loop would read past the end
  // of one of the two arrays.
  ASSERT_EQ(sizeof rows / sizeof rows[0], size_t(cplus_demangle_operator_count));
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    const row &r = rows[i];
    // Compares the parser's table entry at the same index, so a row added or moved in only one
    // place fails here.
    EXPECT_STREQ(cplus_demangle_operators[i].code, r.code);
    std::string code = r.code;
    // "li" (a literal operator) needs a source name after the code, so "1x" is added:
    // "_ZN1Ali1xEv" gives "A::operator\"\" x()". Every other code goes in bare, for example "pl"
    // gives "_ZN1AplEv".
    std::string mangled = "_ZN1A" + code + (code == "li" ? "1x" : "") + "Ev";
    // Expected text: for "pl", "A::" + "operator+" + "()" is "A::operator+()".
    EXPECT_EQ(demangle(mangled, PARAMS), std::string("A::") + r.printed + "()") << code;
  }
  // A code that is not in the table refuses the whole name.
  EXPECT_EQ(demangle("_ZN1AqqEv", PARAMS), "<null>");
  // A vendor operator: "v", a digit, then a source name ("3foo"), printed as "operator foo".
  EXPECT_EQ(demangle("_ZN1Av23fooEv", PARAMS), "A::operator foo()");
  // "cv" is followed by a type, and the conversion operator prints that type.
  EXPECT_EQ(demangle("_ZN1AcviEv", PARAMS), "A::operator int()");
}

TEST(Demangle, EveryBuiltinType) {
  // Each built-in code alone. "k", "p", "q", "r" and "u" print nothing by themselves ("u" needs a
  // vendor name after it, as in "_Z1fu3foo"). The substitution rows show built-in types are not
  // candidates: in "_Z1f1ADF16_S_", S_ can only mean A, and with no other candidate it is refused.
  check_cases({
      {"a", TYPES, "signed char"},
      {"b", TYPES, "bool"},
      {"c", TYPES, "char"},
      {"d", TYPES, "double"},
      {"e", TYPES, "long double"},
      {"f", TYPES, "float"},
      {"g", TYPES, "__float128"},
      {"h", TYPES, "unsigned char"},
      {"i", TYPES, "int"},
      {"j", TYPES, "unsigned int"},
      {"k", TYPES, "<null>"},
      {"l", TYPES, "long"},
      {"m", TYPES, "unsigned long"},
      {"n", TYPES, "__int128"},
      {"o", TYPES, "unsigned __int128"},
      {"p", TYPES, "<null>"},
      {"q", TYPES, "<null>"},
      {"r", TYPES, "<null>"},
      {"s", TYPES, "short"},
      {"t", TYPES, "unsigned short"},
      {"u", TYPES, "<null>"},
      {"v", TYPES, "void"},
      {"w", TYPES, "wchar_t"},
      {"x", TYPES, "long long"},
      {"y", TYPES, "unsigned long long"},
      {"z", TYPES, "..."},
      {"Df", TYPES, "decimal32"},
      {"Dd", TYPES, "decimal64"},
      {"De", TYPES, "decimal128"},
      {"Dh", TYPES, "half"},
      {"Du", TYPES, "char8_t"},
      {"Ds", TYPES, "char16_t"},
      {"Di", TYPES, "char32_t"},
      {"Dn", TYPES, "decltype(nullptr)"},
      {"DF16_", TYPES, "_Float16"},
      {"DF32x", TYPES, "_Float32x"},
      {"DF16b", TYPES, "std::bfloat16_t"},
      {"DF32b", TYPES, "<null>"},
      // Like every built-in type, no substitution candidates.
      {"_Z1f1ADF16_S_", PARAMS, "f(A, _Float16, A)"},
      {"_Z1fDF16_S_", PARAMS, "<null>"},
      {"_Z1fDF16bS_", PARAMS, "<null>"},
      {"_Z1fDnS_", PARAMS, "<null>"},
      {"Da", TYPES, "auto"},
      {"Dc", TYPES, "decltype(auto)"},
      {"Dq", TYPES, "<null>"},
      // Java names.
      {"_Z1fbcjwx", JAVA, "f(boolean, byte, unsigned, char, long)"},
  });
}

TEST(Demangle, EverySpecialName) {
  // Special names under "_ZT" and "_ZG". A negative offset in a construction vtable, an unknown
  // letter after T or G, and an unknown "$" escape in a Java resource name are refused.
  check_cases({
      {"_ZTV1A", PARAMS, "vtable for A"},
      {"_ZTT1A", PARAMS, "VTT for A"},
      {"_ZTI1A", PARAMS, "typeinfo for A"},
      {"_ZTS1A", PARAMS, "typeinfo name for A"},
      {"_ZTF1A", PARAMS, "typeinfo fn for A"},
      {"_ZTJ1A", PARAMS, "java Class for A"},
      {"_ZTH1a", PARAMS, "TLS init function for a"},
      {"_ZTW1a", PARAMS, "TLS wrapper function for a"},
      {"_ZTAXtl1ALi1EEE", PARAMS, "template parameter object for A{1}"},
      {"_ZTC1B0_1A", PARAMS, "construction vtable for A-in-B"},
      {"_ZTC1Bn1_1A", PARAMS, "<null>"},
      {"_ZThn8_N1A1fEv", PARAMS, "non-virtual thunk to A::f()"},
      {"_ZTv0_n24_N1A1fEv", PARAMS, "virtual thunk to A::f()"},
      {"_ZTch0_h0_N1A1fEv", PARAMS, "covariant return thunk to A::f()"},
      {"_ZGV1a", PARAMS, "guard variable for a"},
      {"_ZGR1a0", PARAMS, "reference temporary #0 for a"},
      {"_ZGA1fv", PARAMS, "hidden alias for f()"},
      {"_ZGTt1fv", PARAMS, "transaction clone for f()"},
      {"_ZGTn1fv", PARAMS, "non-transaction clone for f()"},
      {"_ZGr5_a$Sb", PARAMS, "java resource a/b"},
      {"_ZGr7_a$_$$b", PARAMS, "java resource a.$b"},
      {"_ZGr3_a$x", PARAMS, "<null>"},
      {"_ZGIW3foo", PARAMS, "initializer for module foo"},
      {"_ZTX1A", PARAMS, "<null>"},
      {"_ZGX1A", PARAMS, "<null>"},
  });
}

// A name of the given length: "_Z", a source name, "v".
std::string name_of_length(size_t total) {
  // The four in the comment is the digit count of id. For 1024: id = 1017, and 2 + 4 + 1017 + 1 =
  // 1024. The assertions in InputLengthLimit catch any total whose id has another number of
  // digits.
  size_t id = total - 7; // "_Z" + 4 digits + "v"
  return "_Z" + std::to_string(id) + std::string(id, 'a') + "v";
}

// 1024 characters is the longest name read by default; one more is refused unless the limit is
// lifted.
TEST(Demangle, InputLengthLimit) {
  std::string at_limit = name_of_length(1024);
  std::string over = name_of_length(1025);
  ASSERT_EQ(at_limit.size(), 1024u);
  ASSERT_EQ(over.size(), 1025u);
  std::string id(1017, 'a');
  // The 1024-character name prints its 1017-letter identifier and "()".
  EXPECT_EQ(demangle(at_limit, PARAMS), std::string(1017, 'a') + "()");
  // The same shape at 1025 characters is refused purely by length.
  EXPECT_EQ(demangle(over, PARAMS), "<null>");
  // Lifting the limits lets the 1025-character name through, with its 1018-letter identifier.
  EXPECT_EQ(demangle(over, PARAMS | DEMANGLE_OPT_NO_RECURSION_LIMIT),
            std::string(1018, 'a') + "()");
}

// Each "PFv" opens a pointer to a function returning void whose single parameter is the next type.
// The innermost "PFvv" takes no parameters, and the 101 'E's close all 101 function types.
TEST(Demangle, NestedFunctionTypes) {
  std::string mangled = "_Z1f";
  // The expected text is built from the inside out, starting at the innermost type.
  std::string inner = "void (*)()";
  for (int i = 0; i < 100; i++)
    mangled += "PFv";
  // The E count must equal the number of opened function types, 100 plus the innermost one; a
  // missing E leaves a type unclosed.
  mangled += "PFvv" + std::string(101, 'E');
  for (int i = 0; i < 100; i++)
    inner = "void (*)(" + inner + ")";
  EXPECT_EQ(demangle(mangled, PARAMS), "f(" + inner + ")");
}

// Names over the length limit, with the limit lifted: the parse arrays are
// taken from the heap, so that a long name cannot exhaust the stack. A
// flat list of 300,000 parameters is refused by the printer's nesting
// limit, not by a crash.
TEST(Demangle, LongNamesWithoutLimit) {
  // 300,004 characters, far over the length limit, so it is only read with the limits lifted, and
  // it must still end in null.
  std::string mangled = "_Z1f" + std::string(300000, 'i');
  EXPECT_EQ(demangle(mangled, PARAMS | DEMANGLE_OPT_NO_RECURSION_LIMIT), "<null>");
  // Two thousand pointer levels are refused even with the limits lifted.
  std::string pointers = "_Z1f" + std::string(2000, 'P') + "i";
  EXPECT_EQ(demangle(pointers, PARAMS | DEMANGLE_OPT_NO_RECURSION_LIMIT), "<null>");
  // 305 characters, within the default limits: it prints "int" followed by 300 stars.
  std::string fine = "_Z1f" + std::string(300, 'P') + "i";
  EXPECT_EQ(demangle(fine, PARAMS), "f(int" + std::string(300, '*') + ")");
  // 504 characters with default options: "f(int" and then 499 more ", int".
  std::string many = "_Z1f" + std::string(500, 'i');
  std::string expected = "f(int";
  for (int i = 1; i < 500; i++)
    expected += ", int";
  // Compares with == inside EXPECT_TRUE, so a failure does not print both long strings.
  EXPECT_TRUE(demangle(many, PARAMS) == expected + ")");
}

// With the limits lifted, nesting deeper than the stack allows is refused
// (null), measured against the stack of the thread that demangles: the
// main thread's and a small one of 256 KiB.
std::string deep_pointers() { return "_Z1f" + std::string(200000, 'P') + "i"; }

// Runs on the 256 KiB thread. It gets the test's result vector through the void pointer and
// appends three results in order. The last, short name shows that demangling still works on this
// thread after deep names were refused on it.
void *demangle_in_small_thread(void *results) {
  auto *out = static_cast<std::vector<std::string> *>(results);
  out->push_back(demangle(deep_pointers(), PARAMS | DEMANGLE_OPT_NO_RECURSION_LIMIT));
  // Twenty thousand levels: a tenth of deep_pointers, yet still too deep for a 256 KiB stack.
  out->push_back(demangle("_Z1f" + std::string(20000, 'P') + "i",
                          PARAMS | DEMANGLE_OPT_NO_RECURSION_LIMIT));
  out->push_back(demangle("_Z1fPKc", PARAMS | DEMANGLE_OPT_NO_RECURSION_LIMIT));
  return nullptr;
}

TEST(Demangle, NestingBeyondTheStackIsRefused) {
  // On the main thread's stack, 200,000 pointer levels are refused.
  EXPECT_EQ(demangle(deep_pointers(), PARAMS | DEMANGLE_OPT_NO_RECURSION_LIMIT),
            "<null>");

  // Over the length limit, within the printer's nesting limit: read only
  // with the limits lifted.
  std::string moderate = "_Z1f" + std::string(900, 'P') + "i" + std::string(200, 'i');
  // 4 + 900 + 1 + 200 = 1105 input characters, over the 1024 limit.
  std::string expected = "f(int" + std::string(900, '*');
  for (int i = 0; i < 200; i++)
    expected += ", int";
  expected += ")";
  // Refused by length alone with the default limits.
  EXPECT_EQ(demangle(moderate, PARAMS), "<null>");
  // Read in full once the limits are lifted.
  EXPECT_EQ(demangle(moderate, PARAMS | DEMANGLE_OPT_NO_RECURSION_LIMIT), expected);

  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // The small stack is what the demangler must measure against; without this line the thread would
  // get the default size.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  std::vector<std::string> results;
  pthread_t thread;
  // results lives on this test's stack; it stays valid because the thread is joined before the
  // vector is read.
  ASSERT_EQ(pthread_create(&thread, &attr, demangle_in_small_thread, &results), 0);
  // The join comes before results is checked, so all three push_backs have finished and are
  // visible here.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  // Both deep names refused on the small stack, in the order they were pushed, then the ordinary
  // name read normally.
  EXPECT_EQ(results, (std::vector<std::string>{"<null>", "<null>", "f(char const*)"}));
}

// Each argument names the previous one twice: the output doubles with
// every few input characters and is cut off at the output bound.
TEST(Demangle, OutputIsBounded) {
  // The base name, whose parts become the first substitution candidates that the appended groups
  // refer back to.
  std::string mangled = "_Z1f1AIS_S_E";
  for (int i = 0; i < 40; i++) {
    // For i = 0 the reference is "S_"; after that "S0_" to "S9_". The break below stops the loop
    // before a two-digit decimal index appears.
    std::string s = "S" + (i == 0 ? std::string() : std::to_string(i - 1)) + "_";
    // base-36 indices below 36 are single digits
    if (i >= 11)
      break;
    mangled += s + "I" + s + s + "E";
  }
  // Eleven groups: the output is large but still inside the bound.
  std::string small = demangle(mangled, PARAMS);
  ASSERT_NE(small, "<null>");
  EXPECT_LT(small.size(), DEMANGLE_OUTPUT_LIMIT);
  // Twenty doublings more pass the bound.
  std::string big = "_Z1f1AIS_S_E";
  const char *digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < 30; i++) {
    // digits[i - 1] writes the index as one base-36 digit; for i = 29 that is digits[28], 'S'.
    std::string s = i == 0 ? "S_" : std::string("S") + digits[i - 1] + "_";
    big += s + "I" + s + s + "E";
  }
  // The output passes DEMANGLE_OUTPUT_LIMIT, so the whole name is refused rather than cut short.
  EXPECT_EQ(demangle(big, PARAMS), "<null>");
  // The callback entry point enforces the same bound and returns 0. The lambda captures nothing,
  // so it converts to the plain function pointer; it throws away every chunk.
  EXPECT_EQ(cplus_demangle_v3_callback(
                big.c_str(), PARAMS, [](const char *, size_t, void *) {}, nullptr),
            0);
}

// The ", " before an empty pack is taken back wherever the output buffer
// happens to be flushed.
TEST(Demangle, EmptyPackAtEveryBufferOffset) {
  // Identifiers of 240 to 269 letters shift the place of the empty pack's ", " across the point
  // where the buffer is flushed.
  for (int len = 240; len < 270; len++) {
    std::string id(size_t(len), 'a');
    // "JE" is an empty pack after the one real argument. The expected text has no trailing ", ",
    // wherever the flush fell.
    std::string mangled = "_Z1fI" + std::to_string(len) + id + "JEEvv";
    EXPECT_EQ(demangle(mangled, PARAMS), "void f<" + id + ">()") << len;
  }
}

// Many references to template parameters: the saved scopes and their
// copies pass the printer's small arrays.
TEST(Demangle, ManySavedScopes) {
  // "RT_" is a reference to the first template parameter, repeated 120 times, so "int&" prints 120
  // times.
  std::string mangled = "_Z1fIiEv";
  std::string expected = "void f<int>(";
  for (int i = 0; i < 120; i++) {
    mangled += "RT_";
    // The first parameter has no leading ", ".
    expected += i ? ", int&" : "int&";
  }
  expected += ")";
  EXPECT_EQ(demangle(mangled, PARAMS | DEMANGLE_OPT_NO_RECURSION_LIMIT), expected);
}

// State shared with the callback through its opaque pointer: the joined text, the number of calls,
// and a flag for any chunk that breaks the chunk rules.
struct chunks {
  std::string text;
  int calls = 0;
  bool bad_chunk = false;
};

// Takes the demangler's output in chunks and records whether each one keeps the rules.
void collect(const char *s, size_t len, void *opaque) {
  chunks *c = static_cast<chunks *>(opaque);
  // A chunk is bad if it is over 255 bytes or has no NUL right after its len bytes. Reading s[len]
  // therefore checks that the demangler puts a NUL after each chunk.
  if (len > 255 || s[len] != '\0')
    c->bad_chunk = true;
  c->text.append(s, len);
  c->calls++;
}

// One hundred "abc" parameters print as "f(" + 100 × 3 + 99 × 2 + ")", which is 501 characters.
TEST(Demangle, CallbackChunks) {
  std::string mangled = "_Z1f";
  for (int i = 0; i < 100; i++)
    mangled += "3abc";
  chunks c;
  // The callback form returns 1 on success instead of a buffer.
  ASSERT_EQ(cplus_demangle_v3_callback(mangled.c_str(), PARAMS, collect, &c), 1);
  EXPECT_FALSE(c.bad_chunk);
  EXPECT_EQ(c.text, demangle(mangled, PARAMS));
  // For 501 characters: 501 / 255 + 1 = 2 calls, a full 255-byte chunk and then the remaining 246
  // bytes.
  EXPECT_EQ(c.calls, int(c.text.size() / 255 + 1));
  chunks empty;
  // With options 0 the output is just "f", delivered in one final call.
  EXPECT_EQ(cplus_demangle_v3_callback("_Z1fv", 0, collect, &empty), 1);
  EXPECT_EQ(empty.text, "f");
  EXPECT_EQ(empty.calls, 1); // the last call holds the rest
  chunks none;
  // A refused name returns 0 and never calls the callback.
  EXPECT_EQ(cplus_demangle_v3_callback("nothing", PARAMS, collect, &none), 0);
  EXPECT_EQ(none.calls, 0);
  chunks java;
  // The Java callback prints scopes with dots, the same as the JAVA options.
  EXPECT_EQ(java_demangle_v3_callback("_ZN1A1fEv", collect, &java), 1);
  EXPECT_EQ(java.text, "A.f()");
}

TEST(Demangle, JavaEntryPoint) {
  // The "J" function type carries a return type, which the Java entry point prints after the
  // parameter list: "length()int".
  char *r = java_demangle_v3("_ZN4java4lang6String6lengthEJiv");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r, "java.lang.String.length()int");
  free(r);
  // Unreadable input gives null from this entry point.
  EXPECT_EQ(java_demangle_v3("junk"), nullptr);
}

TEST(Demangle, CtorDtorQueries) {
  // A nonzero result tells which constructor or destructor kind was found, and 0 means none. These
  // rows pin the values: C1→1, C2→2, C3→3, D0→1, D2→3, D5→5, and an inheriting constructor
  // "CI1"→1.
  EXPECT_EQ(is_ferin_v3_mangled_ctor("_ZN1AC2Ev"), 2);
  EXPECT_EQ(is_ferin_v3_mangled_dtor("_ZN1AC2Ev"), 0);
  EXPECT_EQ(is_ferin_v3_mangled_dtor("_ZN1AD0Ev"), 1);
  EXPECT_EQ(is_ferin_v3_mangled_ctor("_ZN1AD0Ev"), 0);
  EXPECT_EQ(is_ferin_v3_mangled_ctor("_ZN1AC1Ev"), 1);
  EXPECT_EQ(is_ferin_v3_mangled_ctor("_ZN1AC3Ev"), 3);
  EXPECT_EQ(is_ferin_v3_mangled_ctor("_ZN1ACI11BEi"), 1);
  EXPECT_EQ(is_ferin_v3_mangled_dtor("_ZN1AD2Ev"), 3);
  EXPECT_EQ(is_ferin_v3_mangled_dtor("_ZN1AD5Ev"), 5);
  EXPECT_EQ(is_ferin_v3_mangled_ctor("_ZN1AIiEC1Ev"), 1);
  // A constructor inside a local scope is still found.
  EXPECT_EQ(is_ferin_v3_mangled_ctor("_ZZ1fvEN1AC1Ev"), 1);
  EXPECT_EQ(is_ferin_v3_mangled_ctor("_ZN1A1fEv"), 0);
  // Text after the name does not stop the query. This differs from cplus_demangle_v3 with PARAMS,
  // which refuses leftover input.
  EXPECT_EQ(is_ferin_v3_mangled_ctor("_ZN1AC1Evtrailing"), 1);
  EXPECT_EQ(is_ferin_v3_mangled_ctor("junk"), 0);
  // No length limit: a long name is still answered.
  std::string long_name = "_ZN" + std::to_string(3000) + std::string(3000, 'a') + "C1Ev";
  // About 3,000 characters, over the demangling length limit, still answered.
  EXPECT_EQ(is_ferin_v3_mangled_ctor(long_name.c_str()), 1);
}

TEST(Demangle, FillFunctions) {
  demangle_component dc;
  // A name needs a component, a non-null string and a nonzero length; each of the next three calls
  // breaks one of these and returns 0.
  EXPECT_EQ(cplus_demangle_fill_name(&dc, "abc", 3), 1);
  EXPECT_EQ(dc.type, DC_NAME);
  EXPECT_EQ(cplus_demangle_fill_name(&dc, "abc", 0), 0);
  EXPECT_EQ(cplus_demangle_fill_name(nullptr, "abc", 3), 0);
  EXPECT_EQ(cplus_demangle_fill_name(&dc, nullptr, 3), 0);
  demangle_component name;
  cplus_demangle_fill_name(&name, "A", 1);
  // An extended operator is refused with a negative argument count or a null name.
  EXPECT_EQ(cplus_demangle_fill_extended_operator(&dc, -1, &name), 0);
  EXPECT_EQ(cplus_demangle_fill_extended_operator(&dc, 2, nullptr), 0);
  EXPECT_EQ(cplus_demangle_fill_extended_operator(&dc, 2, &name), 1);
  for (int kind = 0; kind <= 6; kind++) {
    // Constructor and destructor kinds are accepted only from 1 to 5; 0 and 6 return 0.
    EXPECT_EQ(cplus_demangle_fill_ctor(&dc, kind, &name), kind >= 1 && kind <= 5);
    EXPECT_EQ(cplus_demangle_fill_dtor(&dc, kind, &name), kind >= 1 && kind <= 5);
  }
  // dc was never initialized, so these zeros come from the fill calls.
  EXPECT_EQ(dc.d_printing, 0);
  EXPECT_EQ(dc.d_counting, 0);
}

TEST(Demangle, PrintIntoAnEstimatedBuffer) {
  demangle_component name, dtor;
  cplus_demangle_fill_name(&name, "Abc", 3);
  cplus_demangle_fill_dtor(&dtor, 2, &name);
  size_t size = 99;
  // cplus_demangle_print takes the options, the component, an estimated size and a pointer to the
  // size. The 99 passed in is overwritten: with an estimate of 5, the 4-character "~Abc" reports a
  // size of 8.
  char *s = cplus_demangle_print(0, &dtor, 5, &size);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "~Abc");
  EXPECT_EQ(size, 8u);
  free(s);
  // With an estimate of 0 the buffer grows from nothing and still ends at 8.
  s = cplus_demangle_print(0, &dtor, 0, &size);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(size, 8u); // 2, 4, 8 as the text grows
  free(s);
  // A kind that never prints alone fails.
  demangle_component cast = {};
  cast.type = DC_CAST;
  cast.u.s_binary.left = &name;
  // Printing fails with null and sets size to 0, so the caller cannot mistake the old 8 for a
  // result.
  EXPECT_EQ(cplus_demangle_print(0, &cast, 16, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(Demangle, MalformedInputs) {
  // "_Z9f" claims nine characters that are not there. Leftover input is refused only when
  // parameters are requested, and with options 0 the name still prints. Without a function type,
  // "_Z1fIiE" prints the name with its template arguments. An identifier length too large to fit
  // is refused, and so is a nested name with no components, while one component prints alone.
  check_cases({
      {"_Z", PARAMS, "<null>"},
      {"_Z1", PARAMS, "<null>"},
      {"_Z9f", PARAMS, "<null>"},
      {"_Z1fv1", PARAMS, "<null>"}, // leftover input
      {"_Z1fv1", 0, "f"},
      {"_Z1fIiE", PARAMS, "f<int>"},
      {"_Z1fIiEvT0_", PARAMS, "<null>"}, // no such template argument
      {"_Z1fS_", PARAMS, "<null>"},
      {"_Z1fPS_", PARAMS, "<null>"},
      {"_Z1f99999999999a", PARAMS, "<null>"},
      {"_ZN1AE", PARAMS, "A"},
      {"_ZNE", PARAMS, "<null>"},
      {"_Z1fILi1", PARAMS, "<null>"},
  });
}

} // namespace

// The demangler's parser: recursive descent over the mangled text, building
// the component tree. Every production answers null on failure, and every
// component made from a null operand is null in turn.
#include "support/demangle/cp_demangle.h"
#include "support/safe_ctype.h"
#include "support/stack_floor.h"

#include <climits>
#include <cstring>

// ---------------------------------------------------------------------------
// Tables

#define NL(s) s, (sizeof s) - 1

// Sorted by code: looked up by binary search.
const demangle_operator_info cplus_demangle_operators[] = {
    {"aN", NL("&="), 2},
    {"aS", NL("="), 2},
    {"aa", NL("&&"), 2},
    {"ad", NL("&"), 1},
    {"an", NL("&"), 2},
    {"at", NL("alignof "), 1},
    {"aw", NL("co_await "), 1},
    {"az", NL("alignof "), 1},
    {"cc", NL("const_cast"), 2},
    {"cl", NL("()"), 2},
    {"cm", NL(","), 2},
    {"co", NL("~"), 1},
    {"dV", NL("/="), 2},
    {"dX", NL("[...]="), 3},
    {"da", NL("delete[] "), 1},
    {"dc", NL("dynamic_cast"), 2},
    {"de", NL("*"), 1},
    {"di", NL("="), 2},
    {"dl", NL("delete "), 1},
    {"ds", NL(".*"), 2},
    {"dt", NL("."), 2},
    {"dv", NL("/"), 2},
    {"dx", NL("]="), 2},
    {"eO", NL("^="), 2},
    {"eo", NL("^"), 2},
    {"eq", NL("=="), 2},
    {"fL", NL("..."), 3},
    {"fR", NL("..."), 3},
    {"fl", NL("..."), 2},
    {"fr", NL("..."), 2},
    {"ge", NL(">="), 2},
    {"gs", NL("::"), 1},
    {"gt", NL(">"), 2},
    {"ix", NL("[]"), 2},
    {"lS", NL("<<="), 2},
    {"le", NL("<="), 2},
    {"li", NL("operator\"\" "), 1},
    {"ls", NL("<<"), 2},
    {"lt", NL("<"), 2},
    {"mI", NL("-="), 2},
    {"mL", NL("*="), 2},
    {"mi", NL("-"), 2},
    {"ml", NL("*"), 2},
    {"mm", NL("--"), 1},
    {"na", NL("new[]"), 3},
    {"ne", NL("!="), 2},
    {"ng", NL("-"), 1},
    {"nt", NL("!"), 1},
    {"nw", NL("new"), 3},
    {"nx", NL("noexcept"), 1},
    {"oR", NL("|="), 2},
    {"oo", NL("||"), 2},
    {"or", NL("|"), 2},
    {"pL", NL("+="), 2},
    {"pl", NL("+"), 2},
    {"pm", NL("->*"), 2},
    {"pp", NL("++"), 1},
    {"ps", NL("+"), 1},
    {"pt", NL("->"), 2},
    {"qu", NL("?"), 3},
    {"rM", NL("%="), 2},
    {"rS", NL(">>="), 2},
    {"rc", NL("reinterpret_cast"), 2},
    {"rm", NL("%"), 2},
    {"rs", NL(">>"), 2},
    {"sP", NL("sizeof..."), 1},
    {"sZ", NL("sizeof..."), 1},
    {"sc", NL("static_cast"), 2},
    {"ss", NL("<=>"), 2},
    {"st", NL("sizeof "), 1},
    {"sz", NL("sizeof "), 1},
    {"tr", NL("throw"), 0},
    {"tw", NL("throw "), 1},
};
// Counted from the array itself, so a row added in its sorted place is found by find_operator
// without any other change.
const int cplus_demangle_operator_count =
    sizeof cplus_demangle_operators / sizeof cplus_demangle_operators[0];

// Rows 0 to 25 belong to the letters a to z.
const demangle_builtin_type_info cplus_demangle_builtin_types[D_BUILTIN_TYPE_COUNT] = {
    {NL("signed char"), NL("signed char"), D_PRINT_DEFAULT},
    {NL("bool"), NL("boolean"), D_PRINT_BOOL},
    {NL("char"), NL("byte"), D_PRINT_DEFAULT},
    {NL("double"), NL("double"), D_PRINT_FLOAT},
    {NL("long double"), NL("long double"), D_PRINT_FLOAT},
    {NL("float"), NL("float"), D_PRINT_FLOAT},
    {NL("__float128"), NL("__float128"), D_PRINT_FLOAT},
    {NL("unsigned char"), NL("unsigned char"), D_PRINT_DEFAULT},
    {NL("int"), NL("int"), D_PRINT_INT},
    {NL("unsigned int"), NL("unsigned"), D_PRINT_UNSIGNED},
    {nullptr, 0, nullptr, 0, D_PRINT_DEFAULT},
    {NL("long"), NL("long"), D_PRINT_LONG},
    {NL("unsigned long"), NL("unsigned long"), D_PRINT_UNSIGNED_LONG},
    {NL("__int128"), NL("__int128"), D_PRINT_DEFAULT},
    {NL("unsigned __int128"), NL("unsigned __int128"), D_PRINT_DEFAULT},
    {nullptr, 0, nullptr, 0, D_PRINT_DEFAULT},
    {nullptr, 0, nullptr, 0, D_PRINT_DEFAULT},
    {nullptr, 0, nullptr, 0, D_PRINT_DEFAULT},
    {NL("short"), NL("short"), D_PRINT_DEFAULT},
    {NL("unsigned short"), NL("unsigned short"), D_PRINT_DEFAULT},
    {nullptr, 0, nullptr, 0, D_PRINT_DEFAULT},
    {NL("void"), NL("void"), D_PRINT_VOID},
    {NL("wchar_t"), NL("char"), D_PRINT_DEFAULT},
    {NL("long long"), NL("long"), D_PRINT_LONG_LONG},
    {NL("unsigned long long"), NL("unsigned long long"), D_PRINT_UNSIGNED_LONG_LONG},
    {NL("..."), NL("..."), D_PRINT_DEFAULT},
    {NL("decimal32"), NL("decimal32"), D_PRINT_DEFAULT},
    {NL("decimal64"), NL("decimal64"), D_PRINT_DEFAULT},
    {NL("decimal128"), NL("decimal128"), D_PRINT_DEFAULT},
    {NL("half"), NL("half"), D_PRINT_FLOAT},
    {NL("char8_t"), NL("char8_t"), D_PRINT_DEFAULT},
    {NL("char16_t"), NL("char16_t"), D_PRINT_DEFAULT},
    {NL("char32_t"), NL("char32_t"), D_PRINT_DEFAULT},
    {NL("decltype(nullptr)"), NL("decltype(nullptr)"), D_PRINT_DEFAULT},
    {NL("_Float"), NL("_Float"), D_PRINT_FLOAT},
    {NL("std::bfloat16_t"), NL("std::bfloat16_t"), D_PRINT_FLOAT},
};

// Names the rows after the 26 letter rows, in table order: ROW_DECIMAL32 is 26 and ROW_BFLOAT16 is
// 35, the last of the D_BUILTIN_TYPE_COUNT rows. d_d_type and d_expr_primary pick rows by these
// names.
enum : int {
  ROW_DECIMAL32 = 26,
  ROW_DECIMAL64,
  ROW_DECIMAL128,
  ROW_HALF,
  ROW_CHAR8,
  ROW_CHAR16,
  ROW_CHAR32,
  ROW_NULLPTR,
  ROW_FLOAT_N,
  ROW_BFLOAT16,
};

// One row per standard abbreviation "S" plus a letter. simple or full is printed, depending on
// verbosity. set_last_name, when given, becomes the class name that a following constructor or
// destructor prints.
struct d_standard_sub_info {
  char code;
  const char *simple;
  int simple_len;
  const char *full;
  int full_len;
  const char *set_last_name; // null: the last name stays
  int set_last_name_len;
};

// d_substitution scans this table for the letter after "S". For example, "Ss" prints
// "std::string", or the full basic_string form when verbose, and sets the last name to
// "basic_string", so that "SsC1" prints a basic_string constructor.
const d_standard_sub_info standard_subs[] = {
    {'t', NL("std"), NL("std"), nullptr, 0},
    {'a', NL("std::allocator"), NL("std::allocator"), NL("allocator")},
    {'b', NL("std::basic_string"), NL("std::basic_string"), NL("basic_string")},
    {'s', NL("std::string"),
     NL("std::basic_string<char, std::char_traits<char>, std::allocator<char> >"),
     NL("basic_string")},
    {'i', NL("std::istream"), NL("std::basic_istream<char, std::char_traits<char> >"),
     NL("basic_istream")},
    {'o', NL("std::ostream"), NL("std::basic_ostream<char, std::char_traits<char> >"),
     NL("basic_ostream")},
    {'d', NL("std::iostream"), NL("std::basic_iostream<char, std::char_traits<char> >"),
     NL("basic_iostream")},
};

// ---------------------------------------------------------------------------
// Reading the input

static char d_peek_char(const d_info *di) { return di->n < di->send ? *di->n : '\0'; }
// The second character counts only if it lies before send, so lookahead is bounded by the given
// length rather than by a terminating NUL.
static char d_peek_next_char(const d_info *di) {
  return di->n + 1 < di->send ? di->n[1] : '\0';
}
// Clamps at send: advancing 5 with 3 characters left leaves n at send, so every later peek answers
// NUL and the productions fail instead of reading further.
static void d_advance(d_info *di, int i) {
  if (di->send - di->n < i)
    di->n = di->send;
  else
    di->n += i;
}
// Consumes the character only on a match, so a failed check leaves the position where it was for
// the caller's next alternative.
static bool d_check_char(d_info *di, char c) {
  if (d_peek_char(di) != c)
    return false;
  di->n++;
  return true;
}
// At the end of the input the position does not move, so repeated reads there keep answering NUL.
static char d_next_char(d_info *di) {
  char c = d_peek_char(di);
  if (c != '\0')
    di->n++;
  return c;
}

// Every recursion of the parser passes through a function that asks this
// first: when the stack is nearly used up, the parse fails as if the input
// ended here, and the entry point refuses the name.
static bool d_stack_exhausted(d_info *di) {
  if (!stack_below(di->stack_floor))
    return false;
  di->stack_exhausted = 1;
  // Moving n to send makes every later peek answer NUL, so the callers up the stack fail in turn
  // instead of recursing further. stack_exhausted lets the entry point tell this case from a
  // malformed name.
  di->n = di->send;
  return true;
}

// ---------------------------------------------------------------------------
// Components with their own makers

static demangle_component *d_make_builtin_type(d_info *di, int row) {
  // d_make_empty can answer null, and that null is passed straight up. row must lie within the
  // table, and the component points at the static row.
  demangle_component *p = d_make_empty(di);
  if (p) {
    p->type = DC_BUILTIN;
    p->u.s_builtin.type = &cplus_demangle_builtin_types[row];
  }
  return p;
}

// For _FloatN types, arg holds the bit count and suffix is 'x' or NUL. For example, "DF32x" gives
// arg 32 and suffix 'x'.
static demangle_component *d_make_extended_builtin_type(d_info *di, int row, short arg,
                                                        char suffix) {
  demangle_component *p = d_make_empty(di);
  if (p) {
    p->type = DC_EXTENDED_BUILTIN;
    p->u.s_extended_builtin.type = &cplus_demangle_builtin_types[row];
    p->u.s_extended_builtin.arg = arg;
    p->u.s_extended_builtin.suffix = suffix;
  }
  return p;
}

// op points at a row of the static operator table, so the printer reads its name and operand count
// from there.
static demangle_component *d_make_operator(d_info *di, const demangle_operator_info *op) {
  demangle_component *p = d_make_empty(di);
  if (p) {
    p->type = DC_OPERATOR;
    p->u.s_operator.op = op;
  }
  return p;
}

// Shared by DC_NUMBER, DC_TEMPLATE_PARAM and DC_FUNCTION_PARAM, which differ only in type.
static demangle_component *d_make_number_kind(d_info *di, demangle_component_type type,
                                              long number) {
  demangle_component *p = d_make_empty(di);
  if (p) {
    p->type = type;
    p->u.s_number.number = number;
  }
  return p;
}

// Used for the single characters that Java resource escapes stand for.
static demangle_component *d_make_character(d_info *di, int c) {
  demangle_component *p = d_make_empty(di);
  if (p) {
    p->type = DC_CHARACTER;
    p->u.s_character.character = c;
  }
  return p;
}

// The string comes from standard_subs, not from the input.
static demangle_component *d_make_sub(d_info *di, const char *s, int len) {
  demangle_component *p = d_make_empty(di);
  if (p) {
    p->type = DC_STD_ABBREV;
    p->u.s_string.string = s;
    p->u.s_string.len = len;
  }
  return p;
}

// Carries a component together with an index: lambdas, unnamed types and default-argument scopes.
static demangle_component *d_make_unary_num(d_info *di, demangle_component_type type,
                                            demangle_component *sub, int num) {
  demangle_component *p = d_make_empty(di);
  if (p) {
    p->type = type;
    p->u.s_unary_num.sub = sub;
    p->u.s_unary_num.num = num;
  }
  return p;
}

// Candidates are numbered in the order they are added, and "S_", "S0_" and so on refer to these
// numbers. A null component, or a full table, fails, so a failed production also fails the parse
// at this point.
static bool d_add_substitution(d_info *di, demangle_component *dc) {
  if (!dc || di->next_sub >= di->num_subs)
    return false;
  di->subs[di->next_sub++] = dc;
  return true;
}

// ---------------------------------------------------------------------------
// Numbers

static int d_number(d_info *di) {
  // Reads an optional 'n' and then decimal digits. With no digits it answers 0. Before each step
  // it checks that ret*10+digit stays within int: with ret 214748364, digit 7 is accepted and
  // gives INT_MAX, while digit 8 answers -1. That -1 is the same value that "n1" yields.
  bool negative = false;
  if (d_peek_char(di) == 'n') {
    negative = true;
    d_advance(di, 1);
  }
  int ret = 0;
  for (char c = d_peek_char(di); ISDIGIT(c); c = d_peek_char(di)) {
    if (ret > (INT_MAX - (c - '0')) / 10)
      return -1;
    ret = ret * 10 + (c - '0');
    d_advance(di, 1);
  }
  return negative ? -ret : ret;
}

// The number is stored even when d_number answered -1 on overflow.
static demangle_component *d_number_component(d_info *di) {
  return d_make_number_kind(di, DC_NUMBER, d_number(di));
}

// "_" gives 0 and "N_" gives N+1. For example, "T_" gives 0, "T0_" gives 1 and "T5_" gives 6. A
// leading 'n', an overflow, INT_MAX (whose increment would overflow) and a missing closing '_' all
// answer -1.
static int d_compact_number(d_info *di) {
  int num;
  if (d_peek_char(di) == '_')
    num = 0;
  else if (d_peek_char(di) == 'n')
    return -1;
  else {
    num = d_number(di);
    if (num < 0 || num == INT_MAX)
      return -1;
    num++;
  }
  if (!d_check_char(di, '_'))
    return -1;
  return num;
}

// The discriminator is optional: without a leading '_' nothing is read and the answer is true. The
// forms are "_" with digits, or "__" with digits, where the closing '_' is required once the
// number exceeds 9, as in "__12_". The value is read and dropped, and only well-formedness is
// reported.
static bool d_discriminator(d_info *di) {
  if (d_peek_char(di) != '_')
    return true;
  d_advance(di, 1);
  bool two = false;
  if (d_peek_char(di) == '_') {
    two = true;
    d_advance(di, 1);
  }
  int num = d_number(di);
  if (num < 0)
    return false;
  if (two && num > 9 && !d_check_char(di, '_'))
    return false;
  return true;
}

// Reads "h" offset "_" or "v" offset "_" offset "_". The offsets are read and dropped. With c NUL,
// the letter is read from the input. Otherwise the caller has already consumed it.
static bool d_call_offset(d_info *di, char c) {
  if (c == '\0')
    c = d_next_char(di);
  if (c == 'h')
    d_number(di);
  else if (c == 'v') {
    d_number(di);
    if (!d_check_char(di, '_'))
      return false;
    d_number(di);
  } else
    return false;
  return d_check_char(di, '_');
}

// ---------------------------------------------------------------------------
// Names

static demangle_component *d_name(d_info *di, bool substable);
static demangle_component *d_prefix(d_info *di, bool substable);
static demangle_component *d_unqualified_name(d_info *di, demangle_component *scope,
                                              demangle_component *module);
static demangle_component *d_template_args(d_info *di);
static demangle_component *d_template_args_1(d_info *di);
static demangle_component *d_template_param(d_info *di);
static demangle_component *d_expression(d_info *di);
static demangle_component *d_expression_1(d_info *di);
static demangle_component *d_expr_primary(d_info *di);
static demangle_component *d_parmlist(d_info *di);
static demangle_component *d_bare_function_type(d_info *di, bool has_return);
static demangle_component *d_function_type(d_info *di);
static demangle_component *d_template_head(d_info *di, bool *bad);

// Takes len bytes from the current position and fails if fewer remain. With the Java option, a
// trailing '$' is skipped. The length test of 10 keeps name[8] and name[9] within the identifier.
// For example, "_GLOBAL__N_1" prints as "(anonymous namespace)".
static demangle_component *d_identifier(d_info *di, int len) {
  const char *name = di->n;
  if (di->send - name < len)
    return nullptr;
  d_advance(di, len);
  if ((di->options & DEMANGLE_OPT_JAVA) && d_peek_char(di) == '$')
    d_advance(di, 1);
  if (len >= 10 && memcmp(name, "_GLOBAL_", 8) == 0 &&
      (name[8] == '.' || name[8] == '_' || name[8] == '$') && name[9] == 'N')
    return d_make_name(di, NL("(anonymous namespace)"));
  return d_make_name(di, name, len);
}

// A length of zero or below, including the -1 of an overflow, fails. The name read becomes
// last_name, which d_ctor_dtor_name takes as the class whose constructor or destructor follows.
static demangle_component *d_source_name(d_info *di) {
  int len = d_number(di);
  if (len <= 0)
    return nullptr;
  demangle_component *ret = d_identifier(di, len);
  di->last_name = ret;
  return ret;
}

// Module names after "W": each one a candidate.
static bool d_maybe_module_name(d_info *di, demangle_component **module) {
  // Each "W" or "WP" adds a module name or partition that takes the previous one as its left
  // operand, and each is added as a candidate at once, so later "S" references can name it.
  while (d_peek_char(di) == 'W') {
    d_advance(di, 1);
    demangle_component_type type = DC_MODULE_NAME;
    if (d_peek_char(di) == 'P') {
      type = DC_MODULE_PARTITION;
      d_advance(di, 1);
    }
    *module = d_make_comp(di, type, *module, d_source_name(di));
    if (!*module || !d_add_substitution(di, *module))
      return false;
  }
  return true;
}

// Wraps dc once per "B" tag. last_name is restored afterwards, so a tag string is never taken as a
// constructor's class name. A null dc stops the loop.
static demangle_component *d_abi_tags(d_info *di, demangle_component *dc) {
  demangle_component *hold_last_name = di->last_name;
  while (dc && d_peek_char(di) == 'B') {
    d_advance(di, 1);
    dc = d_make_comp(di, DC_ABI_TAGGED, dc, d_source_name(di));
  }
  di->last_name = hold_last_name;
  return dc;
}

// Binary search over the table, comparing the first character and then the second in byte order.
// This is why "aN" and "aS" sort before "aa". An unknown pair such as "zz" answers null.
static const demangle_operator_info *find_operator(char c1, char c2) {
  int low = 0, high = cplus_demangle_operator_count;
  while (low < high) {
    int i = low + (high - low) / 2;
    const demangle_operator_info *p = &cplus_demangle_operators[i];
    if (c1 == p->code[0] && c2 == p->code[1])
      return p;
    if (c1 < p->code[0] || (c1 == p->code[0] && c2 < p->code[1]))
      high = i;
    else
      low = i + 1;
  }
  return nullptr;
}

// Always consumes two characters. "v" with a digit is a vendor operator whose digit is its operand
// count, followed by its name. "cv" reads a type and gives a cast inside an expression or a
// conversion operator otherwise. is_conversion is set for that type and then restored, and the
// template-parameter case of cplus_demangle_type reads it.
static demangle_component *d_operator_name(d_info *di) {
  char c1 = d_next_char(di);
  char c2 = d_next_char(di);
  if (c1 == 'v' && ISDIGIT(c2)) {
    demangle_component *name = d_source_name(di);
    demangle_component *p = d_make_empty(di);
    if (!cplus_demangle_fill_extended_operator(p, c2 - '0', name))
      return nullptr;
    return p;
  }
  if (c1 == 'c' && c2 == 'v') {
    int was_conversion = di->is_conversion;
    di->is_conversion = !di->is_expression;
    demangle_component *type = cplus_demangle_type(di);
    demangle_component *res =
        d_make_comp(di, di->is_conversion ? DC_CONVERSION : DC_CAST, type, nullptr);
    di->is_conversion = was_conversion;
    return res;
  }
  const demangle_operator_info *op = find_operator(c1, c2);
  return op ? d_make_operator(di, op) : nullptr;
}

// The caller has seen 'C' or 'D'. The class is last_name. Constructor kinds are the digits 1 to 5.
// Destructor digits 0, 1, 2, 4 and 5 map to kinds 1 to 5, so "D0" gives 1 and "D4" gives 4, while
// "D3" fails.
static demangle_component *d_ctor_dtor_name(d_info *di) {
  demangle_component *name = di->last_name;
  if (d_peek_char(di) == 'C') {
    d_advance(di, 1);
    bool inheriting = false;
    if (d_peek_char(di) == 'I') {
      inheriting = true;
      d_advance(di, 1);
    }
    char c = d_peek_char(di);
    if (c < '1' || c > '5')
      return nullptr;
    d_advance(di, 1);
    demangle_component *p = d_make_empty(di);
    if (!cplus_demangle_fill_ctor(p, c - '0', name))
      return nullptr;
    // The base class of an inheriting constructor is read and dropped.
    if (inheriting && !cplus_demangle_type(di))
      return nullptr;
    return p;
  }
  d_advance(di, 1); // 'D'
  int kind;
  switch (d_peek_char(di)) {
  case '0':
    kind = 1;
    break;
  case '1':
    kind = 2;
    break;
  case '2':
    kind = 3;
    break;
  case '4':
    kind = 4;
    break;
  case '5':
    kind = 5;
    break;
  default:
    return nullptr;
  }
  d_advance(di, 1);
  demangle_component *p = d_make_empty(di);
  if (!cplus_demangle_fill_dtor(p, kind, name))
    return nullptr;
  return p;
}

// "Ul", an optional template head, the parameter types, "E" and a compact number. For example,
// "UlvE_" is lambda 0 with an empty list and "UlvE0_" is lambda 1. A head that failed midway sets
// bad and fails the lambda. An absent head leaves head null.
static demangle_component *d_lambda(d_info *di) {
  d_advance(di, 2); // "Ul"
  bool bad = false;
  demangle_component *head = d_template_head(di, &bad);
  if (bad)
    return nullptr;
  demangle_component *tl = d_parmlist(di);
  if (!tl || !d_check_char(di, 'E'))
    return nullptr;
  int num = d_compact_number(di);
  if (num < 0)
    return nullptr;
  // The parameter list hangs in the head's right operand, so the printer reaches both through one
  // component.
  if (head) {
    head->u.s_binary.right = tl;
    tl = head;
  }
  return d_make_unary_num(di, DC_LAMBDA, tl, num);
}

// "Ut", then a compact number, as in "Ut_" for 0. The unnamed type adds itself as a candidate.
static demangle_component *d_unnamed_type(d_info *di) {
  d_advance(di, 2); // "Ut"
  int num = d_compact_number(di);
  if (num < 0)
    return nullptr;
  demangle_component *ret = d_make_unary_num(di, DC_UNNAMED_TYPE, nullptr, num);
  if (!d_add_substitution(di, ret))
    return nullptr;
  return ret;
}

// "DC", one or more source names, then "E". Each name sits in a component whose right operand
// links to the next. The do-while means "DCE" is read as a name and fails.
static demangle_component *d_structured_binding(d_info *di) {
  d_advance(di, 2); // "DC"
  demangle_component *list = nullptr;
  demangle_component **p = &list;
  do {
    *p = d_make_comp(di, DC_STRUCTURED_BINDING, d_source_name(di), nullptr);
    if (!*p)
      return nullptr;
    p = &(*p)->u.s_binary.right;
  } while (d_peek_char(di) != 'E');
  d_advance(di, 1);
  return list;
}

// Reads optional module names and an optional friend 'F'. The next character then selects a source
// name, an operator, a structured binding, a constructor or destructor, a file-local "L" name, a
// lambda or an unnamed type.
static demangle_component *d_unqualified_name(d_info *di, demangle_component *scope,
                                              demangle_component *module) {
  if (!d_maybe_module_name(di, &module))
    return nullptr;
  bool is_friend = false;
  if (d_peek_char(di) == 'F') {
    is_friend = true;
    d_advance(di, 1);
  }
  demangle_component *ret;
  char peek = d_peek_char(di);
  if (ISDIGIT(peek))
    ret = d_source_name(di);
  else if (ISLOWER(peek)) {
    // The "on" before an operator name is skipped.
    if (peek == 'o' && d_peek_next_char(di) == 'n')
      d_advance(di, 2);
    ret = d_operator_name(di);
    // A literal operator takes its suffix as the following source name.
    if (ret && ret->type == DC_OPERATOR && strcmp(ret->u.s_operator.op->code, "li") == 0)
      ret = d_make_comp(di, DC_UNARY, ret, d_source_name(di));
  } else if (peek == 'D' && d_peek_next_char(di) == 'C')
    ret = d_structured_binding(di);
  else if (peek == 'C' || peek == 'D')
    ret = d_ctor_dtor_name(di);
  else if (peek == 'L') {
    d_advance(di, 1);
    ret = d_source_name(di);
    if (!ret || !d_discriminator(di))
      return nullptr;
  } else if (peek == 'U' && d_peek_next_char(di) == 'l')
    ret = d_lambda(di);
  else if (peek == 'U' && d_peek_next_char(di) == 't')
    ret = d_unnamed_type(di);
  else
    return nullptr;

  // The order of wrapping, from inside out, is module entity, ABI tags, friend, then scope. For
  // example, "F3fooB3abi" in scope S gives QUALIFIED(S, FRIEND(ABI_TAGGED(foo, abi))).
  if (module)
    ret = d_make_comp(di, DC_MODULE_ENTITY, ret, module);
  if (d_peek_char(di) == 'B')
    ret = d_abi_tags(di, ret);
  if (is_friend)
    ret = d_make_comp(di, DC_FRIEND, ret, nullptr);
  if (scope)
    ret = d_make_comp(di, DC_QUALIFIED, scope, ret);
  return ret;
}

// "S_" refers to candidate 0, and "S" seq-id "_" refers to the base-36 value plus one, with digits
// 0-9 then A-Z. So "S0_" is 1, "SA_" is 11 and "S10_" is 37. A lowercase letter selects a standard
// abbreviation instead.
static demangle_component *d_substitution(d_info *di, bool prefix) {
  if (!d_check_char(di, 'S'))
    return nullptr;
  char c = d_next_char(di);
  if (c == '_' || ISDIGIT(c) || ISUPPER(c)) {
    unsigned id = 0;
    if (c != '_') {
      do {
        unsigned digit;
        if (ISDIGIT(c))
          digit = unsigned(c - '0');
        else if (ISUPPER(c))
          digit = unsigned(c - 'A' + 10);
        else
          return nullptr;
        // Refuses a value whose next step would pass INT_MAX, before multiplying.
        if (id > (unsigned(INT_MAX) - digit) / 36)
          return nullptr;
        id = id * 36 + digit;
        c = d_next_char(di);
      } while (c != '_');
      ++id;
    }
    // Only candidates added so far can be referred to. A reference at or past next_sub fails.
    if (id >= unsigned(di->next_sub))
      return nullptr;
    return di->subs[id];
  }

  bool verbose = (di->options & DEMANGLE_OPT_VERBOSE) != 0;
  // Within a prefix, a following constructor or destructor forces the full form, so that the class
  // printed matches the constructor's name.
  if (!verbose && prefix) {
    char peek = d_peek_char(di);
    if (peek == 'C' || peek == 'D')
      verbose = true;
  }
  for (const d_standard_sub_info &p : standard_subs) {
    if (c != p.code)
      continue;
    if (p.set_last_name)
      di->last_name = d_make_sub(di, p.set_last_name, p.set_last_name_len);
    demangle_component *dc = verbose ? d_make_sub(di, p.full, p.full_len)
                                     : d_make_sub(di, p.simple, p.simple_len);
    // Only an abbreviation with ABI tags becomes a new candidate. A plain one is not added.
    if (d_peek_char(di) == 'B') {
      dc = d_abi_tags(di, dc);
      if (!d_add_substitution(di, dc))
        return nullptr;
    }
    return dc;
  }
  return nullptr;
}

// Pieces of a nested name until "E"; the "E" is left for the caller.
static demangle_component *d_prefix(d_info *di, bool substable) {
  demangle_component *ret = nullptr;
  demangle_component *module = nullptr;
  for (;;) {
    char peek = d_peek_char(di);
    // Input that ends before "E" fails.
    if (peek == '\0')
      return nullptr;
    if (peek == 'E')
      return ret;
    bool add = true;
    if (peek == 'D' && (d_peek_next_char(di) == 'T' || d_peek_next_char(di) == 't')) {
      if (ret)
        return nullptr;
      d_advance(di, 2);
      ret = d_make_comp(di, DC_DECLTYPE, d_expression(di), nullptr);
      if (!d_check_char(di, 'E'))
        return nullptr;
    } else if (peek == 'I') {
      if (!ret)
        return nullptr;
      ret = d_make_comp(di, DC_TEMPLATE_INST, ret, d_template_args(di));
    } else if (peek == 'T') {
      if (ret)
        return nullptr;
      ret = d_template_param(di);
    } else if (peek == 'M') {
      if (!ret)
        return nullptr;
      d_advance(di, 1);
      continue;
    } else if (peek == 'S') {
      demangle_component *sub = d_substitution(di, true);
      if (!sub)
        return nullptr;
      // A module substitution is held and applied to the next unqualified name, not stored as a
      // piece.
      if (sub->type == DC_MODULE_NAME || sub->type == DC_MODULE_PARTITION) {
        module = sub;
        continue;
      }
      if (ret)
        return nullptr;
      ret = sub;
      add = false;
    } else {
      // Each unqualified name is qualified by everything read so far, so "3foo3bar" gives
      // QUALIFIED(foo, bar).
      ret = d_unqualified_name(di, ret, module);
      module = nullptr;
    }
    if (!ret)
      return nullptr;
    // Substitutions are never added again, and the last piece is left for the caller.
    if (add && substable && d_peek_char(di) != 'E' && !d_add_substitution(di, ret))
      return nullptr;
  }
}

// A nested name: "N" [qualifiers] prefix "E".
static demangle_component *d_nested_name(d_info *di) {
  // "H" marks an explicit object parameter. Otherwise cv-qualifiers are chained through their left
  // operands, with the first read outermost, and an optional "R" or "O" follows. For example,
  // "NKR3Foo3barE" gives LVALUE_THIS(CONST_THIS(Foo::bar)).
  d_advance(di, 1); // 'N'
  demangle_component *quals = nullptr;
  demangle_component **inner = &quals;
  demangle_component *rqual = nullptr;
  if (d_peek_char(di) == 'H') {
    d_advance(di, 1);
    quals = d_make_comp(di, DC_EXPLICIT_OBJECT, nullptr, nullptr);
    if (!quals)
      return nullptr;
    inner = &quals->u.s_binary.left;
  } else {
    while (d_peek_char(di) == 'r' || d_peek_char(di) == 'V' || d_peek_char(di) == 'K') {
      char c = d_next_char(di);
      demangle_component_type t = c == 'r'   ? DC_RESTRICT_THIS
                                  : c == 'V' ? DC_VOLATILE_THIS
                                             : DC_CONST_THIS;
      *inner = d_make_comp(di, t, nullptr, nullptr);
      if (!*inner)
        return nullptr;
      inner = &(*inner)->u.s_binary.left;
    }
    char peek = d_peek_char(di);
    if (peek == 'R' || peek == 'O') {
      d_advance(di, 1);
      rqual = d_make_comp(di, peek == 'R' ? DC_LVALUE_THIS : DC_RVALUE_THIS, nullptr,
                          nullptr);
      if (!rqual)
        return nullptr;
    }
  }
  demangle_component *prefix = d_prefix(di, true);
  if (!prefix || !d_check_char(di, 'E'))
    return nullptr;
  // The ref-qualifier goes outside the cv-qualifiers.
  if (quals) {
    *inner = prefix;
    prefix = quals;
  }
  if (rqual) {
    rqual->u.s_binary.left = prefix;
    prefix = rqual;
  }
  return prefix;
}

// "Z", the enclosing encoding, "E", then the entity. "s" is a string literal. Otherwise an
// optional "d" with a compact number names a default-argument scope ("d_" is 0 and "d0_" is 1),
// followed by a name.
static demangle_component *d_local_name(d_info *di) {
  d_advance(di, 1); // 'Z'
  demangle_component *function = d_encoding(di, 0);
  if (!function || !d_check_char(di, 'E'))
    return nullptr;
  demangle_component *name;
  if (d_peek_char(di) == 's') {
    d_advance(di, 1);
    if (!d_discriminator(di))
      return nullptr;
    name = d_make_name(di, NL("string literal"));
  } else {
    int num = -1;
    if (d_peek_char(di) == 'd') {
      d_advance(di, 1);
      num = d_compact_number(di);
      if (num < 0)
        return nullptr;
    }
    name = d_name(di, false);
    // Lambdas and unnamed types carry their own numbers, so only other names are followed by a
    // discriminator.
    if (name && name->type != DC_LAMBDA && name->type != DC_UNNAMED_TYPE &&
        !d_discriminator(di))
      return nullptr;
    if (num >= 0)
      name = name ? d_make_unary_num(di, DC_DEFAULT_ARG, name, num) : nullptr;
  }
  // The enclosing function's return type is not printed.
  if (function->type == DC_TYPED && d_right(function)->type == DC_FUNCTION_TYPE)
    d_right(function)->u.s_binary.left = nullptr;
  return d_make_comp(di, DC_LOCAL, function, name);
}

// "N" and "Z" become candidates only when substable. "St" is read as a name in a made "std" scope.
// A plain substitution is never added again, and a substitution with template arguments adds only
// the instance.
static demangle_component *d_name(d_info *di, bool substable) {
  if (d_stack_exhausted(di))
    return nullptr;
  char peek = d_peek_char(di);
  demangle_component *dc;
  switch (peek) {
  case 'N':
  case 'Z':
    dc = peek == 'N' ? d_nested_name(di) : d_local_name(di);
    if (substable && !d_add_substitution(di, dc))
      return nullptr;
    return dc;
  case 'S': {
    if (d_peek_next_char(di) == 't') {
      d_advance(di, 2);
      dc = d_unqualified_name(di, d_make_name(di, NL("std")), nullptr);
      break;
    }
    dc = d_substitution(di, false);
    if (!dc)
      return nullptr;
    if (dc->type == DC_MODULE_NAME || dc->type == DC_MODULE_PARTITION) {
      dc = d_unqualified_name(di, nullptr, dc);
      break;
    }
    if (d_peek_char(di) != 'I')
      return dc; // a plain substitution is no new candidate
    dc = d_make_comp(di, DC_TEMPLATE_INST, dc, d_template_args(di));
    if (substable && !d_add_substitution(di, dc))
      return nullptr;
    return dc;
  }
  default:
    dc = d_unqualified_name(di, nullptr, nullptr);
    break;
  }
  // The template name itself is a candidate even when substable is false. So in "_Z1fIiEvv", "f"
  // becomes a candidate before f<int>.
  if (d_peek_char(di) == 'I') {
    if (!d_add_substitution(di, dc))
      return nullptr;
    dc = d_make_comp(di, DC_TEMPLATE_INST, dc, d_template_args(di));
  }
  if (substable && !d_add_substitution(di, dc))
    return nullptr;
  return dc;
}

// Follows the right operand through qualified and local names down to the innermost name.
static bool is_ctor_dtor_or_conversion(const demangle_component *dc) {
  while (dc) {
    switch (dc->type) {
    case DC_QUALIFIED:
    case DC_LOCAL:
      dc = d_right(dc);
      break;
    case DC_CTOR:
    case DC_DTOR:
    case DC_CONVERSION:
      return true;
    default:
      return false;
    }
  }
  return false;
}

// Function template instances encode a return type, unless the template is a constructor,
// destructor or conversion. Function qualifiers and local names are looked through. Every other
// name answers false, so plain functions list only parameters.
static bool has_return_type(const demangle_component *dc) {
  if (!dc)
    return false;
  if (dc->type == DC_LOCAL)
    return has_return_type(d_right(dc));
  if (dc->type == DC_TEMPLATE_INST)
    return !is_ctor_dtor_or_conversion(d_left(dc));
  if (is_fnqual_component_type(dc->type))
    return has_return_type(d_left(dc));
  return false;
}

// A "Q" expression after dc attaches a requires-clause. Without "Q", dc is returned as it was.
static demangle_component *d_maybe_constraints(d_info *di, demangle_component *dc) {
  if (dc && d_peek_char(di) == 'Q') {
    d_advance(di, 1);
    dc = d_make_comp(di, DC_CONSTRAINTS, dc, d_expression(di));
  }
  return dc;
}

// "Gr": a Java resource name, with "$" escapes.
static demangle_component *d_java_resource(d_info *di) {
  // The length counts the '_' as well. For example, "Gr5_a$Sb" leaves the 4 bytes "a$Sb". These
  // become name "a", character '/', and name "b", joined left to right.
  int len = d_number(di);
  if (len <= 1 || !d_check_char(di, '_'))
    return nullptr;
  len--;
  if (di->send - di->n < len)
    return nullptr;
  const char *p = di->n;
  const char *end = p + len;
  demangle_component *ret = nullptr;
  while (p < end) {
    demangle_component *next;
    if (*p == '$') {
      if (end - p < 2)
        return nullptr;
      // "$S" stands for '/', "$_" for '.' and "$$" for '$'. Any other escape, or a '$' at the end,
      // fails.
      char c = p[1] == 'S' ? '/' : p[1] == '_' ? '.' : p[1] == '$' ? '$' : '\0';
      if (!c)
        return nullptr;
      next = d_make_character(di, c);
      p += 2;
    } else {
      const char *start = p;
      while (p < end && *p != '$')
        p++;
      next = d_make_name(di, start, static_cast<int>(p - start));
    }
    if (!next)
      return nullptr;
    ret = ret ? d_make_comp(di, DC_COMPOUND_NAME, ret, next) : next;
    if (!ret)
      return nullptr;
  }
  // The position moves past the text only after the whole escape scan succeeds.
  di->n = end;
  return d_make_comp(di, DC_JAVA_RESOURCE, ret, nullptr);
}

// Reads a letter pair after "T" or "G" and builds the special entity it names around a type, name
// or encoding. Unknown pairs fail.
static demangle_component *d_special_name(d_info *di) {
  char c = d_next_char(di);
  char k = d_next_char(di);
  if (c == 'T') {
    switch (k) {
    case 'V':
      return d_make_comp(di, DC_VTABLE, cplus_demangle_type(di), nullptr);
    case 'T':
      return d_make_comp(di, DC_VTT, cplus_demangle_type(di), nullptr);
    case 'I':
      return d_make_comp(di, DC_TYPEINFO, cplus_demangle_type(di), nullptr);
    case 'S':
      return d_make_comp(di, DC_TYPEINFO_NAME, cplus_demangle_type(di), nullptr);
    case 'F':
      return d_make_comp(di, DC_TYPEINFO_FN, cplus_demangle_type(di), nullptr);
    case 'J':
      return d_make_comp(di, DC_JAVA_CLASS, cplus_demangle_type(di), nullptr);
    case 'H':
      return d_make_comp(di, DC_TLS_INIT, d_name(di, false), nullptr);
    case 'W':
      return d_make_comp(di, DC_TLS_WRAPPER, d_name(di, false), nullptr);
    // A template parameter object, whose argument takes the same forms as a template argument.
    case 'A': {
      demangle_component *arg;
      if (d_peek_char(di) == 'X') {
        d_advance(di, 1);
        arg = d_expression(di);
        if (!d_check_char(di, 'E'))
          return nullptr;
      } else if (d_peek_char(di) == 'L')
        arg = d_expr_primary(di);
      else if (d_peek_char(di) == 'I' || d_peek_char(di) == 'J')
        arg = d_template_args(di);
      else
        arg = cplus_demangle_type(di);
      return d_make_comp(di, DC_TPARM_OBJECT, arg, nullptr);
    }
    case 'C': {
      // "TC" gives the derived type, a number that is read and dropped, "_", and then the base.
      // The component stores the base first.
      demangle_component *derived = cplus_demangle_type(di);
      if (d_number(di) < 0 || !d_check_char(di, '_'))
        return nullptr;
      demangle_component *base = cplus_demangle_type(di);
      return d_make_comp(di, DC_CONSTRUCTION_VTABLE, base, derived);
    }
    case 'h':
      if (!d_call_offset(di, 'h'))
        return nullptr;
      return d_make_comp(di, DC_THUNK, d_encoding(di, 0), nullptr);
    case 'v':
      if (!d_call_offset(di, 'v'))
        return nullptr;
      return d_make_comp(di, DC_VIRTUAL_THUNK, d_encoding(di, 0), nullptr);
    case 'c':
      // A covariant thunk has two offsets, each with its own 'h' or 'v'.
      if (!d_call_offset(di, '\0') || !d_call_offset(di, '\0'))
        return nullptr;
      return d_make_comp(di, DC_COVARIANT_THUNK, d_encoding(di, 0), nullptr);
    default:
      return nullptr;
    }
  }
  if (c == 'G') {
    switch (k) {
    case 'V':
      return d_make_comp(di, DC_GUARD, d_name(di, false), nullptr);
    case 'R': {
      demangle_component *name = d_name(di, false);
      // A reference temporary keeps its number as the right operand.
      return d_make_comp(di, DC_REFTEMP, name, d_number_component(di));
    }
    case 'A':
      return d_make_comp(di, DC_HIDDEN_ALIAS, d_encoding(di, 0), nullptr);
    case 'T': {
      // 'n' marks a clone without transactional memory support. Any other character except NUL
      // marks one with it.
      char which = d_next_char(di);
      if (which == '\0')
        return nullptr;
      return d_make_comp(di, which == 'n' ? DC_NON_TM_CLONE : DC_TM_CLONE,
                         d_encoding(di, 0), nullptr);
    }
    case 'r':
      return d_java_resource(di);
    // Module initializer: module names only, with no entity.
    case 'I': {
      demangle_component *module = nullptr;
      if (!d_maybe_module_name(di, &module))
        return nullptr;
      return d_make_comp(di, DC_MODULE_INIT, module, nullptr);
    }
    default:
      return nullptr;
    }
  }
  return nullptr;
}

// Special names go to d_special_name. Otherwise a name is read, and a function type is read only
// if anything other than "E" or the end follows. The return type is read when has_return_type says
// the name encodes one.
demangle_component *d_encoding(d_info *di, int top_level) {
  if (d_stack_exhausted(di))
    return nullptr;
  char peek = d_peek_char(di);
  if (peek == 'G' || peek == 'T')
    return d_special_name(di);
  demangle_component *dc = d_name(di, false);
  if (!dc)
    return nullptr;
  // The qualifiers are stripped from the name, and from a local entity, so that they do not print
  // with no parameter list after them.
  if (top_level && !(di->options & DEMANGLE_OPT_PARAMS)) {
    // Without parameters the function qualifiers have nothing to follow.
    while (is_fnqual_component_type(dc->type))
      dc = d_left(dc);
    if (dc->type == DC_LOCAL) {
      demangle_component *entity = d_right(dc);
      while (entity && is_fnqual_component_type(entity->type))
        entity = d_left(entity);
      // An entity made of qualifiers only leaves nothing to print and fails.
      if (!entity)
        return nullptr;
      dc->u.s_binary.right = entity;
    }
    return dc;
  }
  peek = d_peek_char(di);
  // NUL or "E" means a data name, or the end of an enclosing "Z" encoding, so no function type
  // follows.
  if (peek == '\0' || peek == 'E')
    return dc;
  demangle_component *ftype = d_bare_function_type(di, has_return_type(dc));
  if (!ftype)
    return nullptr;
  // The return type of a function nested in a local scope is not printed.
  if (!top_level && dc->type == DC_LOCAL && ftype->type == DC_FUNCTION_TYPE)
    ftype->u.s_binary.left = nullptr;
  ftype = d_maybe_constraints(di, ftype);
  return d_make_comp(di, DC_TYPED, dc, ftype);
}

// At the top level "_Z" is required. In a nested literal, "_Z" or a bare "Z" is accepted, since
// the '_' check matters only at the top.
demangle_component *cplus_demangle_mangled_name(d_info *di, int top_level) {
  if (!d_check_char(di, '_') && top_level)
    return nullptr;
  if (!d_check_char(di, 'Z'))
    return nullptr;
  demangle_component *p = d_encoding(di, top_level);
  if (top_level && (di->options & DEMANGLE_OPT_PARAMS)) {
    // Clone suffixes: ".name" then any number of ".digits".
    while (p && d_peek_char(di) == '.') {
      char c = d_peek_next_char(di);
      if (!(ISLOWER(c) || c == '_' || ISDIGIT(c)))
        break;
      const char *suffix = di->n;
      const char *pend = suffix + 2;
      while (pend < di->send && (ISLOWER(*pend) || *pend == '_' || ISDIGIT(*pend)))
        pend++;
      while (pend + 1 < di->send && pend[0] == '.' && ISDIGIT(pend[1])) {
        pend += 2;
        while (pend < di->send && ISDIGIT(*pend))
          pend++;
      }
      di->n = pend;
      p = d_make_comp(di, DC_CLONE, p, d_make_name(di, suffix, int(pend - suffix)));
    }
  }
  return p;
}

// ---------------------------------------------------------------------------
// Types

static bool next_is_type_qual(const d_info *di) {
  // Besides r, V and K, the qualifier codes include "Dx", "Do", "DO" and "Dw".
  char peek = d_peek_char(di);
  if (peek == 'r' || peek == 'V' || peek == 'K')
    return true;
  if (peek == 'D') {
    char next = d_peek_next_char(di);
    return next == 'x' || next == 'o' || next == 'O' || next == 'w';
  }
  return false;
}

// Reads qualifiers into a chain, the first read outermost; answers where the
// qualified type goes.
static demangle_component **d_cv_qualifiers(d_info *di, demangle_component **pret,
                                            bool member_fn) {
  // Each qualifier is linked through its left operand, with the first read outermost. The answer
  // is the empty slot of the innermost, or null on failure. member_fn selects the _THIS kinds.
  // "DO" takes an expression and "Dw" a type list, each closed by "E".
  demangle_component **pstart = pret;
  while (next_is_type_qual(di)) {
    char c = d_next_char(di);
    demangle_component_type t;
    demangle_component *right = nullptr;
    if (c == 'r')
      t = member_fn ? DC_RESTRICT_THIS : DC_RESTRICT;
    else if (c == 'V')
      t = member_fn ? DC_VOLATILE_THIS : DC_VOLATILE;
    else if (c == 'K')
      t = member_fn ? DC_CONST_THIS : DC_CONST;
    else {
      c = d_next_char(di);
      if (c == 'x')
        t = DC_TRANSACTION_SAFE;
      else if (c == 'o')
        t = DC_NOEXCEPT;
      else if (c == 'O') {
        t = DC_NOEXCEPT;
        right = d_expression(di);
        if (!right || !d_check_char(di, 'E'))
          return nullptr;
      } else {
        t = DC_THROW_SPEC;
        right = d_parmlist(di);
        if (!right || !d_check_char(di, 'E'))
          return nullptr;
      }
    }
    *pret = d_make_comp(di, t, nullptr, right);
    if (!*pret)
      return nullptr;
    pret = &(*pret)->u.s_binary.left;
  }
  // Qualifiers before a function type apply to the function, so plain kinds become _THIS kinds.
  // For example, "KFvvE" turns DC_CONST into DC_CONST_THIS.
  if (!member_fn && d_peek_char(di) == 'F') {
    for (demangle_component **p = pstart; p != pret; p = &(*p)->u.s_binary.left) {
      switch ((*p)->type) {
      case DC_RESTRICT:
        (*p)->type = DC_RESTRICT_THIS;
        break;
      case DC_VOLATILE:
        (*p)->type = DC_VOLATILE_THIS;
        break;
      case DC_CONST:
        (*p)->type = DC_CONST_THIS;
        break;
      default:
        break;
      }
    }
  }
  return pret;
}

// R or O after a function's parameters wraps it in a ref-qualifier, which cplus_demangle_type
// later moves outside the cv chain.
static demangle_component *d_ref_qualifier(d_info *di, demangle_component *sub) {
  char peek = d_peek_char(di);
  if (peek == 'R' || peek == 'O') {
    d_advance(di, 1);
    return d_make_comp(di, peek == 'R' ? DC_LVALUE_THIS : DC_RVALUE_THIS, sub, nullptr);
  }
  return sub;
}

// "A" digits "_" keeps the digit text as the dimension, so "A10_i" is an int array with dimension
// "10". "A_" has no dimension. Any other start is an expression dimension.
static demangle_component *d_array_type(d_info *di) {
  d_advance(di, 1); // 'A'
  demangle_component *dim = nullptr;
  char peek = d_peek_char(di);
  if (ISDIGIT(peek)) {
    const char *s = di->n;
    do {
      d_advance(di, 1);
    } while (ISDIGIT(d_peek_char(di)));
    dim = d_make_name(di, s, static_cast<int>(di->n - s));
    if (!dim)
      return nullptr;
  } else if (peek != '_') {
    dim = d_expression(di);
    if (!dim)
      return nullptr;
  }
  if (!d_check_char(di, '_'))
    return nullptr;
  return d_make_comp(di, DC_ARRAY_TYPE, dim, cplus_demangle_type(di));
}

// Called after "Dv". A number gives the dimension directly, and "_" introduces an expression, with
// a '_' before the element type either way.
static demangle_component *d_vector_type(d_info *di) {
  demangle_component *dim;
  if (d_peek_char(di) == '_') {
    d_advance(di, 1);
    dim = d_expression(di);
  } else
    dim = d_number_component(di);
  if (!dim || !d_check_char(di, '_'))
    return nullptr;
  return d_make_comp(di, DC_VECTOR_TYPE, dim, cplus_demangle_type(di));
}

// The "D" codes of types; *subst says whether the type is a candidate.
static demangle_component *d_d_type(d_info *di, bool *subst) {
  // Called with "D" next. auto, decltype(auto) and the built-in rows set *subst false, so they are
  // never candidates.
  d_advance(di, 1); // 'D'
  char c = d_next_char(di);
  switch (c) {
  case 'T':
  case 't': {
    demangle_component *ret = d_make_comp(di, DC_DECLTYPE, d_expression(di), nullptr);
    if (!ret || !d_check_char(di, 'E'))
      return nullptr;
    return ret;
  }
  case 'p':
    return d_make_comp(di, DC_PACK_EXPANSION, cplus_demangle_type(di), nullptr);
  case 'a':
    *subst = false;
    return d_make_name(di, NL("auto"));
  case 'c':
    *subst = false;
    return d_make_name(di, NL("decltype(auto)"));
  case 'f':
  case 'd':
  case 'e':
  case 'h':
  case 'i':
  case 's':
  case 'u':
  case 'n': {
    *subst = false;
    // Df, Dd and De are the decimal types, Dh is half, Di, Ds and Du are char32_t, char16_t and
    // char8_t, and Dn is decltype(nullptr).
    int row = c == 'f'   ? ROW_DECIMAL32
              : c == 'd' ? ROW_DECIMAL64
              : c == 'e' ? ROW_DECIMAL128
              : c == 'h' ? ROW_HALF
              : c == 'i' ? ROW_CHAR32
              : c == 's' ? ROW_CHAR16
              : c == 'u' ? ROW_CHAR8
                         : ROW_NULLPTR;
    return d_make_builtin_type(di, row);
  }
  case 'F': {
    // Built-in types, like the rows above: no candidates.
    *subst = false;
    // "DF16b" is bfloat16, and any other bit count before 'b' fails. "DF32_" gives _Float32 and
    // "DF32x" gives _Float32x. The range check keeps the count within short for the cast.
    int bits = d_number(di);
    if (d_peek_char(di) == 'b') {
      d_advance(di, 1);
      if (bits != 16)
        return nullptr;
      return d_make_builtin_type(di, ROW_BFLOAT16);
    }
    char suffix = d_next_char(di);
    if (bits < 0 || bits > SHRT_MAX || (suffix != '_' && suffix != 'x'))
      return nullptr;
    return d_make_extended_builtin_type(di, ROW_FLOAT_N, static_cast<short>(bits),
                                        suffix == 'x' ? 'x' : '\0');
  }
  case 'v':
    return d_vector_type(di);
  default:
    return nullptr;
  }
}

static demangle_component *d_function_type(d_info *di) {
  // Nesting of function types is counted, and refused at DEMANGLE_FUNCTION_NESTING_LIMIT unless
  // the option lifts the limit. The single exit keeps the counter balanced.
  if (!(di->options & DEMANGLE_OPT_NO_RECURSION_LIMIT)) {
    if (di->recursion_level >= DEMANGLE_FUNCTION_NESTING_LIMIT)
      return nullptr;
  }
  di->recursion_level++;
  demangle_component *ret = nullptr;
  if (d_check_char(di, 'F')) {
    // The "Y" marker is read and dropped.
    if (d_peek_char(di) == 'Y')
      d_advance(di, 1);
    ret = d_bare_function_type(di, true);
    ret = d_ref_qualifier(di, ret);
    if (!d_check_char(di, 'E'))
      ret = nullptr;
  }
  di->recursion_level--;
  return ret;
}

// Reads types until NUL, "E", '.', "Q", or an "RE" or "OE" that closes a ref-qualified function.
// An empty list fails.
static demangle_component *d_parmlist(d_info *di) {
  demangle_component *tl = nullptr;
  demangle_component **ptl = &tl;
  for (;;) {
    char c = d_peek_char(di);
    if (c == '\0' || c == 'E' || c == '.' || c == 'Q')
      break;
    if ((c == 'R' || c == 'O') && d_peek_next_char(di) == 'E')
      break;
    demangle_component *t = cplus_demangle_type(di);
    if (!t)
      return nullptr;
    *ptl = d_make_comp(di, DC_ARG_LIST, t, nullptr);
    if (!*ptl)
      return nullptr;
    ptl = &(*ptl)->u.s_binary.right;
  }
  if (!tl)
    return nullptr;
  // A lone void is the empty list.
  if (!d_right(tl) && d_left(tl)->type == DC_BUILTIN &&
      d_left(tl)->u.s_builtin.type->print == D_PRINT_VOID)
    tl->u.s_binary.left = nullptr;
  return tl;
}

// "J" forces a return type, which is read before the parameters. Without one, the function type's
// left operand stays null.
static demangle_component *d_bare_function_type(d_info *di, bool has_return) {
  if (d_peek_char(di) == 'J') {
    d_advance(di, 1);
    has_return = true;
  }
  demangle_component *return_type = nullptr;
  if (has_return) {
    return_type = cplus_demangle_type(di);
    if (!return_type)
      return nullptr;
  }
  demangle_component *tl = d_parmlist(di);
  if (!tl)
    return nullptr;
  return d_make_comp(di, DC_FUNCTION_TYPE, return_type, tl);
}

// "T_" is parameter 0 and "T0_" is parameter 1.
static demangle_component *d_template_param(d_info *di) {
  if (!d_check_char(di, 'T'))
    return nullptr;
  int param = d_compact_number(di);
  if (param < 0)
    return nullptr;
  return d_make_number_kind(di, DC_TEMPLATE_PARAM, param);
}

// Reads one type. Every type except built-ins, auto and the like becomes a candidate once
// complete, in the order its parts were finished.
demangle_component *cplus_demangle_type(d_info *di) {
  if (d_stack_exhausted(di))
    return nullptr;
  if (next_is_type_qual(di)) {
    demangle_component *ret = nullptr;
    demangle_component **pret = d_cv_qualifiers(di, &ret, false);
    if (!pret)
      return nullptr;
    *pret = d_peek_char(di) == 'F' ? d_function_type(di) : cplus_demangle_type(di);
    if (!*pret)
      return nullptr;
    // For example, "KFvvRE" first gives CONST_THIS over LVALUE_THIS(function). This step makes it
    // LVALUE_THIS(CONST_THIS(function)).
    if ((*pret)->type == DC_LVALUE_THIS || (*pret)->type == DC_RVALUE_THIS) {
      // The ref-qualifier goes outside the cv-qualifiers.
      demangle_component *fn = d_left(*pret);
      demangle_component *rqual = *pret;
      *pret = fn;
      rqual->u.s_binary.left = ret;
      ret = rqual;
    }
    if (!d_add_substitution(di, ret))
      return nullptr;
    return ret;
  }

  demangle_component *ret;
  bool can_subst = true;
  char peek = d_peek_char(di);
  switch (peek) {
  case 'a':
  case 'b':
  case 'c':
  case 'd':
  case 'e':
  case 'f':
  case 'g':
  case 'h':
  case 'i':
  case 'j':
  case 'l':
  case 'm':
  case 'n':
  case 'o':
  case 's':
  case 't':
  case 'v':
  case 'w':
  case 'x':
  case 'y':
  case 'z':
    d_advance(di, 1);
    // The row is the letter's offset from 'a', so 'i' is row 8, "int". Built-ins return before the
    // candidate step and are never candidates.
    return d_make_builtin_type(di, peek - 'a');
  case 'u':
    d_advance(di, 1);
    ret = d_make_comp(di, DC_VENDOR_TYPE, d_source_name(di), nullptr);
    break;
  case 'F':
    ret = d_function_type(di);
    break;
  case 'A':
    ret = d_array_type(di);
    break;
  case 'M': {
    d_advance(di, 1);
    // "M" is followed by the class type, then the member type.
    demangle_component *cl = cplus_demangle_type(di);
    if (!cl)
      return nullptr;
    ret = d_make_comp(di, DC_MEMBER_POINTER, cl, cplus_demangle_type(di));
    break;
  }
  case 'T':
    ret = d_template_param(di);
    if (ret && d_peek_char(di) == 'I') {
      // Inside a conversion operator's type, the arguments may belong to the operator. A trial
      // parse restores n, next_comp and next_sub unless another "I" follows. The components made
      // in the trial are given back, though work still counts them.
      if (di->is_conversion) {
        // Arguments here may belong to the conversion operator itself:
        // keep them only when another argument list follows.
        const char *hold_n = di->n;
        int hold_comp = di->next_comp;
        int hold_sub = di->next_sub;
        demangle_component *args = d_template_args(di);
        if (d_peek_char(di) == 'I')
          ret = d_make_comp(di, DC_TEMPLATE_INST, ret, args);
        else {
          di->n = hold_n;
          di->next_comp = hold_comp;
          di->next_sub = hold_sub;
        }
      } else {
        // Outside a conversion, the parameter is a candidate before the instance.
        if (!d_add_substitution(di, ret))
          return nullptr;
        ret = d_make_comp(di, DC_TEMPLATE_INST, ret, d_template_args(di));
      }
    }
    break;
  case 'P':
  case 'R':
  case 'O':
  case 'C':
  case 'G': {
    d_advance(di, 1);
    // Pointers, references, complex and imaginary wrap the type that follows as their left
    // operand.
    demangle_component_type t = peek == 'P'   ? DC_POINTER
                                : peek == 'R' ? DC_LVALUE_REF
                                : peek == 'O' ? DC_RVALUE_REF
                                : peek == 'C' ? DC_COMPLEX
                                              : DC_IMAGINARY;
    ret = d_make_comp(di, t, cplus_demangle_type(di), nullptr);
    break;
  }
  case 'U': {
    d_advance(di, 1);
    demangle_component *qual = d_source_name(di);
    if (d_peek_char(di) == 'I')
      qual = d_make_comp(di, DC_TEMPLATE_INST, qual, d_template_args(di));
    if (!qual)
      return nullptr;
    // The vendor qualifier, with optional template arguments, is the right operand, and the
    // qualified type is the left.
    ret = d_make_comp(di, DC_VENDOR_QUAL, cplus_demangle_type(di), qual);
    break;
  }
  case 'D':
    ret = d_d_type(di, &can_subst);
    break;
  default:
    // A class or enum name, made a candidate by d_name.
    return d_name(di, true);
  }
  if (!ret)
    return nullptr;
  // can_subst is cleared only by d_d_type.
  if (can_subst && !d_add_substitution(di, ret))
    return nullptr;
  return ret;
}

// ---------------------------------------------------------------------------
// Template arguments and lambda template heads

static demangle_component *d_template_args(d_info *di) {
  // Both "I" and "J" open an argument list, so argument packs nest the same way.
  char peek = d_peek_char(di);
  if (peek != 'I' && peek != 'J')
    return nullptr;
  d_advance(di, 1);
  return d_template_args_1(di);
}

static demangle_component *d_template_arg(d_info *di) {
  if (d_stack_exhausted(di))
    return nullptr;
  // "X" expression "E", an "L" literal, a nested list, or otherwise a type.
  switch (d_peek_char(di)) {
  case 'X': {
    d_advance(di, 1);
    demangle_component *ret = d_expression(di);
    if (!d_check_char(di, 'E'))
      return nullptr;
    return ret;
  }
  case 'L':
    return d_expr_primary(di);
  case 'I':
  case 'J':
    return d_template_args(di);
  default:
    return cplus_demangle_type(di);
  }
}

// Arguments up to "E", the opening letter already read.
static demangle_component *d_template_args_1(d_info *di) {
  // Arguments may contain names that are no constructor's class.
  demangle_component *hold_last_name = di->last_name;
  // "IE" still gives a list component with both operands null, so an empty list is not mistaken
  // for failure.
  if (d_peek_char(di) == 'E') {
    d_advance(di, 1);
    return d_make_comp(di, DC_TEMPLATE_ARG_LIST, nullptr, nullptr);
  }
  demangle_component *al = nullptr;
  demangle_component **pal = &al;
  for (;;) {
    demangle_component *a = d_template_arg(di);
    if (!a)
      return nullptr;
    *pal = d_make_comp(di, DC_TEMPLATE_ARG_LIST, a, nullptr);
    if (!*pal)
      return nullptr;
    pal = &(*pal)->u.s_binary.right;
    // A requires-clause wraps the whole list and must be followed by "E".
    if (d_peek_char(di) == 'Q') {
      al = d_maybe_constraints(di, al);
      if (!al || d_peek_char(di) != 'E')
        return nullptr;
    }
    if (d_peek_char(di) == 'E') {
      d_advance(di, 1);
      break;
    }
  }
  di->last_name = hold_last_name;
  return al;
}

// "Ty", "Tn" type, "Tt" head "E", or "Tp" with a further parameter. Other 'T' forms answer null
// without setting *bad, which ends the head. A form that was recognized but failed sets *bad.
static demangle_component *d_template_parm(d_info *di, bool *bad) {
  if (d_stack_exhausted(di))
    return nullptr;
  if (d_peek_char(di) != 'T')
    return nullptr;
  demangle_component *ret;
  switch (d_peek_next_char(di)) {
  case 'y':
    d_advance(di, 2);
    ret = d_make_comp(di, DC_TYPE_PARM, nullptr, nullptr);
    break;
  case 'n':
    d_advance(di, 2);
    ret = d_make_comp(di, DC_NON_TYPE_PARM, cplus_demangle_type(di), nullptr);
    break;
  case 't': {
    d_advance(di, 2);
    demangle_component *head = d_template_head(di, bad);
    if (!head || !d_check_char(di, 'E'))
      ret = nullptr;
    else
      ret = d_make_comp(di, DC_TEMPLATE_TEMPLATE_PARM, head, nullptr);
    break;
  }
  case 'p':
    d_advance(di, 2);
    ret = d_make_comp(di, DC_PACK_PARM, d_template_parm(di, bad), nullptr);
    break;
  default:
    return nullptr;
  }
  if (!ret)
    *bad = true;
  return ret;
}

// A run of parameter declarations, chained through their right operand.
static demangle_component *d_template_head(d_info *di, bool *bad) {
  // Parameters are chained through their right operands. When d_lambda finds no parameter and *bad
  // unset, it reads that as no head.
  demangle_component *first = nullptr;
  demangle_component **p = &first;
  while (demangle_component *parm = d_template_parm(di, bad)) {
    *p = parm;
    p = &parm->u.s_binary.right;
  }
  if (*bad || !first)
    return nullptr;
  return d_make_comp(di, DC_TEMPLATE_HEAD, first, nullptr);
}

// ---------------------------------------------------------------------------
// Expressions

static bool op_is_new_cast(const demangle_component *op) {
  // True for "sc", "dc", "cc" and "rc", whose first operand is a type.
  const char *code = op->u.s_operator.op->code;
  return code[1] == 'c' &&
         (code[0] == 's' || code[0] == 'd' || code[0] == 'c' || code[0] == 'r');
}

// Expressions until the terminator, which is consumed.
static demangle_component *d_exprlist(d_info *di, char terminator) {
  // Uses d_expression_1, so is_expression keeps the caller's setting. An immediate terminator
  // gives an empty list component.
  if (d_peek_char(di) == terminator) {
    d_advance(di, 1);
    return d_make_comp(di, DC_ARG_LIST, nullptr, nullptr);
  }
  demangle_component *list = nullptr;
  demangle_component **p = &list;
  for (;;) {
    demangle_component *arg = d_expression_1(di);
    if (!arg)
      return nullptr;
    *p = d_make_comp(di, DC_ARG_LIST, arg, nullptr);
    if (!*p)
      return nullptr;
    p = &(*p)->u.s_binary.right;
    if (d_peek_char(di) == terminator) {
      d_advance(di, 1);
      return list;
    }
  }
}

static demangle_component *d_unqualified_name_with_args(d_info *di,
                                                        demangle_component *scope) {
  demangle_component *name = d_unqualified_name(di, scope, nullptr);
  if (name && d_peek_char(di) == 'I')
    name = d_make_comp(di, DC_TEMPLATE_INST, name, d_template_args(di));
  return name;
}

// On an attempt other than the second (unresolved_name_state nonzero), "sr" followed by the start
// of an unqualified name is read as a prefix, and the state becomes -1. Otherwise a type is read.
// The final name, with any arguments, is qualified by either one.
static demangle_component *d_unresolved_name(d_info *di) {
  d_advance(di, 2); // "sr"
  demangle_component *type;
  char peek = d_peek_char(di);
  if (di->unresolved_name_state != 0 &&
      (ISDIGIT(peek) || ISLOWER(peek) || peek == 'C' || peek == 'L' || peek == 'U')) {
    di->unresolved_name_state = -1;
    type = d_prefix(di, false);
    if (d_peek_char(di) == 'E')
      d_advance(di, 1);
  } else
    type = cplus_demangle_type(di);
  if (!type)
    return nullptr;
  return d_unqualified_name_with_args(di, type);
}

// A cast takes one operand. Any other kind answers -1 and fails in the switch of
// d_operator_expression.
static int operator_args(const demangle_component *op) {
  switch (op->type) {
  case DC_OPERATOR:
    return op->u.s_operator.op->args;
  case DC_VENDOR_OPERATOR:
    return op->u.s_extended_operator.args;
  case DC_CAST:
    return 1;
  default:
    return -1;
  }
}

static bool code_is(const demangle_component *op, const char *code) {
  return op->type == DC_OPERATOR && strcmp(op->u.s_operator.op->code, code) == 0;
}

static demangle_component *d_operator_expression(d_info *di) {
  demangle_component *op = d_operator_name(di);
  if (!op)
    return nullptr;
  // "st" (sizeof of a type) takes a type, not an expression.
  if (code_is(op, "st"))
    return d_make_comp(di, DC_UNARY, op, cplus_demangle_type(di));
  switch (operator_args(op)) {
  case 0:
    return d_make_comp(di, DC_NULLARY, op, nullptr);
  case 1: {
    bool suffix = false;
    // "pp_" and "mm_" are prefix forms and consume the '_'. Without it, the operator is postfix,
    // marked by pairing the operand with itself.
    if (code_is(op, "pp") || code_is(op, "mm"))
      suffix = !d_check_char(di, '_');
    demangle_component *operand;
    // A cast with "_" takes a list closed by "E". "sP" takes template arguments up to "E".
    if (op->type == DC_CAST && d_check_char(di, '_'))
      operand = d_exprlist(di, 'E');
    else if (code_is(op, "sP"))
      operand = d_template_args_1(di);
    else
      operand = d_expression_1(di);
    if (suffix)
      operand = d_make_comp(di, DC_BINARY_ARGS, operand, operand);
    return d_make_comp(di, DC_UNARY, op, operand);
  }
  case 2: {
    // Two- and three-operand forms are accepted only for table operators.
    if (op->type != DC_OPERATOR)
      return nullptr;
    demangle_component *left;
    // New-style casts take a type, binary folds ("fl"/"fr") an operator, and "di" a designator
    // name. A call ("cl") takes its arguments up to "E". For "dt" and "pt", the member is a name
    // unless "gs" or "sr" starts an expression.
    if (op_is_new_cast(op))
      left = cplus_demangle_type(di);
    else if (code_is(op, "fl") || code_is(op, "fr"))
      left = d_operator_name(di);
    else if (code_is(op, "di"))
      left = d_unqualified_name(di, nullptr, nullptr);
    else
      left = d_expression_1(di);
    demangle_component *right;
    if (code_is(op, "cl"))
      right = d_exprlist(di, 'E');
    else if (code_is(op, "dt") || code_is(op, "pt")) {
      char peek = d_peek_char(di), next = d_peek_next_char(di);
      if ((peek == 'g' && next == 's') || (peek == 's' && next == 'r'))
        right = d_expression_1(di);
      else
        right = d_unqualified_name_with_args(di, nullptr);
    } else
      right = d_expression_1(di);
    return d_make_comp(di, DC_BINARY, op, d_make_comp(di, DC_BINARY_ARGS, left, right));
  }
  case 3: {
    if (op->type != DC_OPERATOR)
      return nullptr;
    demangle_component *first, *second, *third;
    // "qu" and "dX" take three expressions. "fL" and "fR" take an operator and two expressions.
    // "nw" and "na" take placement expressions up to '_', then a type, then "E" for no
    // initializer, "pi" with a list, or an "il" list.
    if (code_is(op, "qu") || code_is(op, "dX")) {
      first = d_expression_1(di);
      second = d_expression_1(di);
      third = d_expression_1(di);
    } else if (code_is(op, "fL") || code_is(op, "fR")) {
      first = d_operator_name(di);
      second = d_expression_1(di);
      third = d_expression_1(di);
    } else if (code_is(op, "nw") || code_is(op, "na")) {
      first = d_exprlist(di, '_');
      second = cplus_demangle_type(di);
      if (d_peek_char(di) == 'E') {
        d_advance(di, 1);
        third = nullptr;
      } else if (d_peek_char(di) == 'p' && d_peek_next_char(di) == 'i') {
        d_advance(di, 2);
        third = d_exprlist(di, 'E');
      } else if (d_peek_char(di) == 'i' && d_peek_next_char(di) == 'l')
        third = d_expression_1(di);
      else
        return nullptr;
    } else
      return nullptr;
    return d_make_comp(di, DC_TRINARY, op,
                       d_make_comp(di, DC_TRINARY_ARG1, first,
                                   d_make_comp(di, DC_TRINARY_ARG2, second, third)));
  }
  default:
    return nullptr;
  }
}

// Dispatches on the first two characters, and falls back to an operator expression.
static demangle_component *d_expression_1(d_info *di) {
  if (d_stack_exhausted(di))
    return nullptr;
  char peek = d_peek_char(di);
  char next = d_peek_next_char(di);
  if (peek == 'L')
    return d_expr_primary(di);
  if (peek == 'T')
    return d_template_param(di);
  if (peek == 's' && next == 'r')
    return d_unresolved_name(di);
  if (peek == 's' && next == 'p') {
    d_advance(di, 2);
    return d_make_comp(di, DC_PACK_EXPANSION, d_expression_1(di), nullptr);
  }
  // "fpT" is 0, "fp_" is 1 and "fp0_" is 2: the compact number plus one, with INT_MAX refused so
  // that the increment fits.
  if (peek == 'f' && next == 'p') {
    d_advance(di, 2);
    int index;
    if (d_peek_char(di) == 'T') {
      d_advance(di, 1);
      index = 0;
    } else {
      index = d_compact_number(di);
      if (index < 0 || index == INT_MAX)
        return nullptr;
      index++;
    }
    return d_make_number_kind(di, DC_FUNCTION_PARAM, index);
  }
  // A source name, or "on" with an operator name, may carry template arguments.
  if (ISDIGIT(peek) || (peek == 'o' && next == 'n')) {
    if (peek == 'o')
      d_advance(di, 2);
    return d_unqualified_name_with_args(di, nullptr);
  }
  // "il" is an untyped brace list and "tl" is a typed one. Both take expressions up to "E".
  if ((peek == 'i' || peek == 't') && next == 'l') {
    d_advance(di, 2);
    demangle_component *type = nullptr;
    if (peek == 't') {
      type = cplus_demangle_type(di);
      if (!type)
        return nullptr;
    }
    return d_make_comp(di, DC_INIT_LIST, type, d_exprlist(di, 'E'));
  }
  if (peek == 'u') {
    d_advance(di, 1);
    demangle_component *name = d_source_name(di);
    // A vendor expression is followed by its arguments up to "E".
    return d_make_comp(di, DC_VENDOR_EXPR, name, d_template_args_1(di));
  }
  return d_operator_expression(di);
}

// Marks the nested parse as an expression, so "cv" reads as a cast, and restores the caller's
// setting.
static demangle_component *d_expression(d_info *di) {
  int was_expression = di->is_expression;
  di->is_expression = 1;
  demangle_component *ret = d_expression_1(di);
  di->is_expression = was_expression;
  return ret;
}

// "L" with a mangled name and "E", or a type, an optional 'n' and raw text up to "E". For example,
// "Li5E" gives LITERAL(int, "5") and "Lin5E" gives LITERAL_NEG(int, "5"). Text that reaches the
// end without "E" fails.
static demangle_component *d_expr_primary(d_info *di) {
  if (!d_check_char(di, 'L'))
    return nullptr;
  demangle_component *ret;
  if (d_peek_char(di) == '_' || d_peek_char(di) == 'Z')
    ret = cplus_demangle_mangled_name(di, 0);
  else {
    demangle_component *type = cplus_demangle_type(di);
    if (!type)
      return nullptr;
    // "LDnE" is the null pointer literal and gives the type alone.
    if (type->type == DC_BUILTIN &&
        type->u.s_builtin.type == &cplus_demangle_builtin_types[ROW_NULLPTR] &&
        d_peek_char(di) == 'E') {
      d_advance(di, 1);
      return type;
    }
    demangle_component_type t = DC_LITERAL;
    if (d_peek_char(di) == 'n') {
      t = DC_LITERAL_NEG;
      d_advance(di, 1);
    }
    const char *s = di->n;
    while (d_peek_char(di) != 'E') {
      if (d_peek_char(di) == '\0')
        return nullptr;
      d_advance(di, 1);
    }
    ret = d_make_comp(di, t, type, d_make_name(di, s, static_cast<int>(di->n - s)));
  }
  if (!d_check_char(di, 'E'))
    return nullptr;
  return ret;
}

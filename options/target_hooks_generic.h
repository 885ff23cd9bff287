// Generic one-line hooks from which target hook records are filled. The
// compilers' own types (trees, instructions, machine modes) are opaque here.
#ifndef OPTIONS_TARGET_HOOKS_GENERIC_H
#define OPTIONS_TARGET_HOOKS_GENERIC_H

#include <cstdint>
#include <cstdio>

// Forward declarations are enough because every hook takes these types through pointers or
// references only.
struct tolvar_options;
union tree_node;
struct rtx_def;
class rtx_insn;
class widest_int;
struct gimple_stmt_iterator;

// tree and const_tree are pointers to the tree_node union, so null hooks can return nullptr for
// them.
typedef tree_node *tree;
typedef const tree_node *const_tree;
// rtx likewise points to rtx_def; const_rtx adds const to the pointee, not the pointer.
typedef rtx_def *rtx;
typedef const rtx_def *const_rtx;
// machine_mode and reg_class_t are both plain int here, so the compiler does not tell a mode from
// a register class in these signatures.
typedef int machine_mode;
typedef int reg_class_t;
// addr_space_t is unsigned char, so hook_int_rtx_mode_as_bool_0 takes it as a byte-sized value.
typedef unsigned char addr_space_t;
// Fixed-width typedefs: HOST_WIDE_INT is always 64-bit signed and its unsigned twin 64-bit
// unsigned, whatever the host's long is.
typedef int64_t HOST_WIDE_INT;
typedef uint64_t unsigned_HOST_WIDE_INT;
// poly_uint64 is just uint64_t here and passes by value.
typedef uint64_t poly_uint64;

// Nothing.
void hook_void_void();
void hook_void_FILEptr_constcharptr(FILE *, const char *);
void hook_void_FILEptr_constcharptr_const_tree(FILE *, const char *, const_tree);
void hook_void_tree(tree);
void hook_void_FILEptr_tree(FILE *, tree);
void hook_void_constcharptr(const char *);
void hook_void_tree_treeptr(tree, tree *);
void hook_void_int_int(int, int);
void hook_void_rtx_insn_int(rtx_insn *, int);
void hook_void_tolvar_optionsp(tolvar_options *);

// False.
bool hook_bool_void_false();
// The bool argument is ignored; the result is false for both values.
bool hook_bool_bool_false(bool);
bool hook_bool_bool_tolvar_optionsp_false(bool, tolvar_options *);
bool hook_bool_mode_false(machine_mode);
bool hook_bool_mode_const_rtx_false(machine_mode, const_rtx);
bool hook_bool_mode_rtx_false(machine_mode, rtx);
bool hook_bool_mode_uhwi_false(machine_mode, unsigned_HOST_WIDE_INT);
bool hook_bool_uint_uint_mode_false(unsigned, unsigned, machine_mode);
bool hook_bool_FILEptr_rtx_false(FILE *, rtx);
bool hook_bool_gsiptr_false(gimple_stmt_iterator *);
bool hook_bool_const_tree_hwi_hwi_const_tree_false(const_tree, HOST_WIDE_INT,
                                                   HOST_WIDE_INT, const_tree);
bool hook_bool_tree_false(tree);
bool hook_bool_const_tree_false(const_tree);
bool hook_bool_tree_tree_false(tree, tree);
bool hook_bool_tree_bool_false(tree, bool);
bool hook_bool_rtx_false(rtx);
bool hook_bool_uintp_uintp_false(unsigned *, unsigned *);
// Six arguments, including an int* out-parameter that is left unwritten.
bool hook_bool_rtx_mode_int_int_intp_bool_false(rtx, machine_mode, int, int, int *, bool);
bool hook_bool_rtx_insn_int_false(rtx_insn *, int);
bool hook_bool_uint_uintp_false(unsigned, unsigned *);
bool hook_bool_reg_class_t_false(reg_class_t);
bool hook_bool_mode_reg_class_t_reg_class_t_false(machine_mode, reg_class_t, reg_class_t);

// True.
bool hook_bool_void_true();
// Declared with const int, which is the same function type as (int, int).
bool hook_bool_const_int_const_int_true(const int, const int);
bool hook_bool_mode_true(machine_mode);
bool hook_bool_mode_mode_true(machine_mode, machine_mode);
bool hook_bool_mode_const_rtx_true(machine_mode, const_rtx);
bool hook_bool_mode_rtx_true(machine_mode, rtx);
bool hook_bool_const_rtx_insn_const_rtx_insn_true(const rtx_insn *, const rtx_insn *);
bool hook_bool_puint64_puint64_true(poly_uint64, poly_uint64);
bool hook_bool_uint_mode_true(unsigned, machine_mode);
bool hook_bool_const_tree_hwi_hwi_const_tree_true(const_tree, HOST_WIDE_INT,
                                                  HOST_WIDE_INT, const_tree);
bool hook_bool_const_tree_const_tree_true(const_tree, const_tree);
bool hook_bool_tree_true(tree);
bool hook_bool_const_tree_true(const_tree);
bool hook_bool_tree_tree_true(tree, tree);
bool hook_bool_rtx_insn_true(rtx_insn *);
// Takes both widest_int values by const reference, so callers pass no copies.
bool hook_bool_wint_wint_uint_bool_true(const widest_int &, const widest_int &, unsigned,
                                        bool);
bool hook_bool_uint_true(unsigned);
bool hook_bool_mode_mode_reg_class_t_true(machine_mode, machine_mode, reg_class_t);

// 0 and 1.
int hook_int_const_tree_0(const_tree);
int hook_int_rtx_0(rtx);
int hook_int_rtx_insn_0(rtx_insn *);
int hook_int_rtx_bool_0(rtx, bool);
int hook_int_rtx_mode_as_bool_0(rtx, machine_mode, addr_space_t, bool);
unsigned hook_uint_void_0();
HOST_WIDE_INT hook_hwi_void_0();
unsigned hook_uint_mode_0(machine_mode);
// The unsigned and the mode are ignored and 1 comes back.
int hook_int_uint_mode_1(unsigned, machine_mode);
int hook_int_const_tree_const_tree_1(const_tree, const_tree);
int hook_int_rtx_1(rtx);

// Null.
rtx hook_rtx_rtx_null(rtx);
rtx hook_rtx_tree_int_null(tree, int);
const char *hook_constcharptr_void_null();
// The only null hook returning a mutable char pointer.
char *hook_charptr_void_null();
const char *hook_constcharptr_const_tree_null(const_tree);
tree hook_tree_tree_int_treep_bool_null(tree, int, tree *, bool);
tree hook_tree_tree_bool_null(tree, bool);
tree hook_tree_tree_tree_null(tree, tree);
tree hook_tree_tree_tree_tree_null(tree, tree, tree);
// The tree* and bool* arguments are not written through.
tree hook_tree_treeptr_tree_tree_int_boolptr_null(tree *, tree, tree, int, bool *);
const char *hook_constcharptr_const_rtx_insn_null(const rtx_insn *);
const char *hook_constcharptr_const_tree_const_tree_null(const_tree, const_tree);
const char *hook_constcharptr_int_const_tree_null(int, const_tree);
const char *hook_constcharptr_int_const_tree_const_tree_null(int, const_tree, const_tree);
// Takes a const tree but returns a non-const tree, here always null.
tree hook_tree_const_tree_null(const_tree);
tree hook_tree_void_null();

// The others.
rtx hook_rtx_rtx_identity(rtx);
// Returns mode value 0 for every input.
machine_mode hook_optmode_mode_uhwi_none(machine_mode, unsigned_HOST_WIDE_INT);
// vcall_offset is the one parameter the definition reads; the result is true exactly when it is 0.
bool default_can_output_mi_thunk_no_vcall(const_tree, HOST_WIDE_INT,
                                          HOST_WIDE_INT vcall_offset, const_tree);
// For hook slots that must never be called here.
[[noreturn]] int hook_int_rtx_insn_unreachable(rtx_insn *);

#endif

// Generic one-line hooks of target hook records.
#include "options/target_hooks_generic.h"

#include "support/fancy_abort.h"

// Each hook_ name spells the return type, then the parameter types, then the result; apart from
// the identity hook and default_can_output_mi_thunk_no_vcall, the arguments are unnamed and
// unused, so one function can serve any slot of that signature.
void hook_void_void() {}
void hook_void_FILEptr_constcharptr(FILE *, const char *) {}
void hook_void_FILEptr_constcharptr_const_tree(FILE *, const char *, const_tree) {}
void hook_void_tree(tree) {}
void hook_void_FILEptr_tree(FILE *, tree) {}
void hook_void_constcharptr(const char *) {}
void hook_void_tree_treeptr(tree, tree *) {}
void hook_void_int_int(int, int) {}
void hook_void_rtx_insn_int(rtx_insn *, int) {}
// Takes the options record and changes nothing in it.
void hook_void_tolvar_optionsp(tolvar_options *) {}
bool hook_bool_void_false() { return false; }
bool hook_bool_bool_false(bool) { return false; }
// Returns false without reading or writing the options record.
bool hook_bool_bool_tolvar_optionsp_false(bool, tolvar_options *) { return false; }
bool hook_bool_mode_false(machine_mode) { return false; }
bool hook_bool_mode_const_rtx_false(machine_mode, const_rtx) { return false; }
bool hook_bool_mode_rtx_false(machine_mode, rtx) { return false; }
bool hook_bool_mode_uhwi_false(machine_mode, unsigned_HOST_WIDE_INT) { return false; }
bool hook_bool_uint_uint_mode_false(unsigned, unsigned, machine_mode) { return false; }
bool hook_bool_FILEptr_rtx_false(FILE *, rtx) { return false; }
// The iterator is neither read nor advanced.
bool hook_bool_gsiptr_false(gimple_stmt_iterator *) { return false; }
bool hook_bool_const_tree_hwi_hwi_const_tree_false(const_tree, HOST_WIDE_INT,
                                                   HOST_WIDE_INT, const_tree) {
  return false;
}
bool hook_bool_tree_false(tree) { return false; }
bool hook_bool_const_tree_false(const_tree) { return false; }
bool hook_bool_tree_tree_false(tree, tree) { return false; }
bool hook_bool_tree_bool_false(tree, bool) { return false; }
bool hook_bool_rtx_false(rtx) { return false; }
// Neither pointed-to unsigned is written, so the caller's values stay as they were.
bool hook_bool_uintp_uintp_false(unsigned *, unsigned *) { return false; }
bool hook_bool_rtx_mode_int_int_intp_bool_false(rtx, machine_mode, int, int, int *,
                                                bool) {
  return false;
}
bool hook_bool_rtx_insn_int_false(rtx_insn *, int) { return false; }
bool hook_bool_uint_uintp_false(unsigned, unsigned *) { return false; }
bool hook_bool_reg_class_t_false(reg_class_t) { return false; }
bool hook_bool_mode_reg_class_t_reg_class_t_false(machine_mode, reg_class_t,
                                                  reg_class_t) {
  return false;
}
bool hook_bool_void_true() { return true; }
// Top-level const on by-value parameters does not change the function type, so this matches slots
// declared with plain int, int.
bool hook_bool_const_int_const_int_true(const int, const int) { return true; }
bool hook_bool_mode_true(machine_mode) { return true; }
bool hook_bool_mode_mode_true(machine_mode, machine_mode) { return true; }
bool hook_bool_mode_const_rtx_true(machine_mode, const_rtx) { return true; }
bool hook_bool_mode_rtx_true(machine_mode, rtx) { return true; }
bool hook_bool_const_rtx_insn_const_rtx_insn_true(const rtx_insn *, const rtx_insn *) {
  return true;
}
// poly_uint64 is a plain 64-bit unsigned integer here, so both sizes pass by value.
bool hook_bool_puint64_puint64_true(poly_uint64, poly_uint64) { return true; }
bool hook_bool_uint_mode_true(unsigned, machine_mode) { return true; }
bool hook_bool_const_tree_hwi_hwi_const_tree_true(const_tree, HOST_WIDE_INT,
                                                  HOST_WIDE_INT, const_tree) {
  return true;
}
bool hook_bool_const_tree_const_tree_true(const_tree, const_tree) { return true; }
bool hook_bool_tree_true(tree) { return true; }
bool hook_bool_const_tree_true(const_tree) { return true; }
bool hook_bool_tree_tree_true(tree, tree) { return true; }
bool hook_bool_rtx_insn_true(rtx_insn *) { return true; }
// The widest_int parameters are references, which lets the class stay an incomplete forward
// declaration in this file.
bool hook_bool_wint_wint_uint_bool_true(const widest_int &, const widest_int &, unsigned,
                                        bool) {
  return true;
}
bool hook_bool_uint_true(unsigned) { return true; }
bool hook_bool_mode_mode_reg_class_t_true(machine_mode, machine_mode, reg_class_t) {
  return true;
}
int hook_int_const_tree_0(const_tree) { return 0; }
int hook_int_rtx_0(rtx) { return 0; }
int hook_int_rtx_insn_0(rtx_insn *) { return 0; }
int hook_int_rtx_bool_0(rtx, bool) { return 0; }
int hook_int_rtx_mode_as_bool_0(rtx, machine_mode, addr_space_t, bool) { return 0; }
// The same zero returned as unsigned and as 64-bit signed HOST_WIDE_INT, for slots of each return
// type.
unsigned hook_uint_void_0() { return 0; }
HOST_WIDE_INT hook_hwi_void_0() { return 0; }
unsigned hook_uint_mode_0(machine_mode) { return 0; }
// These return 1 instead of 0; otherwise they match the int hooks above.
int hook_int_uint_mode_1(unsigned, machine_mode) { return 1; }
int hook_int_const_tree_const_tree_1(const_tree, const_tree) { return 1; }
int hook_int_rtx_1(rtx) { return 1; }
rtx hook_rtx_rtx_null(rtx) { return nullptr; }
rtx hook_rtx_tree_int_null(tree, int) { return nullptr; }
// Separate const and non-const char null hooks exist because the pointer types differ in the slot
// signatures.
const char *hook_constcharptr_void_null() { return nullptr; }
char *hook_charptr_void_null() { return nullptr; }
const char *hook_constcharptr_const_tree_null(const_tree) { return nullptr; }
tree hook_tree_tree_int_treep_bool_null(tree, int, tree *, bool) { return nullptr; }
tree hook_tree_tree_bool_null(tree, bool) { return nullptr; }
tree hook_tree_tree_tree_null(tree, tree) { return nullptr; }
tree hook_tree_tree_tree_tree_null(tree, tree, tree) { return nullptr; }
// The tree* and bool* out-parameters are not written, so whatever the caller stored there
// survives.
tree hook_tree_treeptr_tree_tree_int_boolptr_null(tree *, tree, tree, int, bool *) {
  return nullptr;
}
const char *hook_constcharptr_const_rtx_insn_null(const rtx_insn *) { return nullptr; }
const char *hook_constcharptr_const_tree_const_tree_null(const_tree, const_tree) {
  return nullptr;
}
const char *hook_constcharptr_int_const_tree_null(int, const_tree) { return nullptr; }
const char *hook_constcharptr_int_const_tree_const_tree_null(int, const_tree,
                                                             const_tree) {
  return nullptr;
}
tree hook_tree_const_tree_null(const_tree) { return nullptr; }
tree hook_tree_void_null() { return nullptr; }
// Returns its argument unchanged; the same pointer comes back.
rtx hook_rtx_rtx_identity(rtx x) { return x; }
// Returns machine_mode 0 whatever the mode and size given.
machine_mode hook_optmode_mode_uhwi_none(machine_mode, unsigned_HOST_WIDE_INT) {
  return 0;
}
// True only when there is no vcall offset: (t, 8, 0, f) gives true, (t, 0, 16, f) gives false; the
// delta and both trees are ignored.
bool default_can_output_mi_thunk_no_vcall(const_tree, HOST_WIDE_INT,
                                          HOST_WIDE_INT vcall_offset, const_tree) {
  return vcall_offset == 0;
}
// The int return type only matches the slot signature; [[noreturn]] promises no value is ever
// produced, since the body ends in tolvar_unreachable.
[[noreturn]] int hook_int_rtx_insn_unreachable(rtx_insn *) { tolvar_unreachable(); }

// The spec conditional %{...}, switch selection and liveness, switch
// validation by the specs, and self specs.
#ifndef DRIVER_SPEC_CONDITIONALS_H
#define DRIVER_SPEC_CONDITIONALS_H

#include <cstddef>

// Evaluates the conditional whose text starts at P (after its "{"); the
// position after its "}", or null when an expansion in it failed.
const char *handle_braces(const char *p);
// Scans the alternative body that starts at BODY to its end (the ';' or
// '}' at its own level), noting whether "%*" stands at that level; false
// when the text ends first.
bool scan_body_end(const char *body, const char **end, bool *substitutes);
// Writes switch SWITCHNUM into the command; with OMIT_FIRST_WORD only its
// arguments.
void give_switch(int switchnum, int omit_first_word);
// 1 when switch SWITCHNUM is in force (no later switch cancels it).
int check_live_switch(int switchnum, int prefix_length);
// Marks validated the switches named at START (after "%{" or "%<");
// returns the position after what it read.
const char *validate_switches(const char *start, bool user_spec, bool braced);
// Hands VISIT every switch atom that validation reads in SPEC (the tests
// of suffixes and languages left out), in order: its name, not ended by a
// NUL, its length and whether it is starred.
struct switch_atom_visitor {
  void (*visit)(const char *name, size_t length, bool starred, void *data);
  void *data;
};
void for_each_switch_atom(const char *spec, const switch_atom_visitor &visitor);
// Marks validated every switch that SPEC tests or removes (validate_switches
// at each "%{", "%<", "%W{" and "%@{" of it).
void validate_spec_switches(const char *spec, bool user_spec);
// Expands SPEC and handles the words it produced as command-line options.
void do_self_spec(const char *spec);
// Applies the configured default of option NAME through SPEC.
void do_option_spec(const char *name, const char *spec);
// The option-default specs arch, cpu and tune, in that order.
void do_option_default_specs();

#endif

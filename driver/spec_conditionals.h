// The spec conditional %{...}, switch selection and liveness, switch
// validation by the specs, and self specs.
#ifndef DRIVER_SPEC_CONDITIONALS_H
#define DRIVER_SPEC_CONDITIONALS_H

// Evaluates the conditional whose text starts at P (after its "{"); the
// position after its "}", or null when an expansion in it failed.
const char *handle_braces(const char *p);
// Writes switch SWITCHNUM into the command; with OMIT_FIRST_WORD only its
// arguments.
void give_switch(int switchnum, int omit_first_word);
// 1 when switch SWITCHNUM is in force (no later switch cancels it).
int check_live_switch(int switchnum, int prefix_length);
// Marks validated the switches named at START (after "%{" or "%<");
// returns the position after what it read.
const char *validate_switches(const char *start, bool user_spec, bool braced);
// Expands SPEC and handles the words it produced as command-line options.
void do_self_spec(const char *spec);
// Applies the configured default of option NAME through SPEC.
void do_option_spec(const char *name, const char *spec);
// The option-default specs arch, cpu and tune, in that order.
void do_option_default_specs();

#endif

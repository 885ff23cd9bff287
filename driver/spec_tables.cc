// The spec list. Stub: the built-in spec tables and specs files come with
// their own stage; until then the list is empty and only the values that
// command-line processing reads exist.
#include "driver/spec_tables.h"

#include "driver/config.h"

spec_entry *specs;
compiler *compilers;
int n_compilers;
const char *link_command_spec;

const char *spec_machine = configured_target;
const char *cross_compile = "0";
const char *tessaly_spec = "";

void init_spec() {}

void set_spec(const char *, const char *, bool) {}

void read_specs(const char *, bool, bool) {}

compiler *lookup_compiler(const char *, size_t, const char *) { return nullptr; }

void dump_specs(FILE *out) { (void)out; }

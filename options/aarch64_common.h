// 64-bit Arm option support: architectures, processors, extensions, the
// "+ext" parser and the -mcpu= rewriter behind the assembler's -march=.
#ifndef OPTIONS_AARCH64_COMMON_H
#define OPTIONS_AARCH64_COMMON_H

#include <cstdint>
#include <string>

#include "support/vec.h"

struct tolvar_options;

// Feature flags: extension bits below, architecture-level bits above.
typedef uint64_t aarch64_feature_flags;

struct aarch64_arch_info {
  int32_t arch;
  const char *name;
  aarch64_feature_flags flags;
};

struct aarch64_processor_info {
  const char *name;
  int32_t arch;
  aarch64_feature_flags flags;
};

struct aarch64_extension_info {
  const char *name;
  aarch64_feature_flags canonical;
  aarch64_feature_flags flags_on;
  aarch64_feature_flags flags_off;
};

// The id of the end row of all_architectures and all_cores.
constexpr int32_t AARCH64_NO_ARCH = 16;

// Each table ends with a row of an empty (extensions: null) name.
extern const aarch64_arch_info all_architectures[];
extern const aarch64_processor_info all_cores[];
extern const aarch64_extension_info all_extensions[];

// target_flags bits set by -mgeneral-regs-only and -mstrict-align.
constexpr int AARCH64_TARGET_GENERAL_REGS_ONLY = 0x4;
constexpr int AARCH64_TARGET_STRICT_ALIGN = 0x8;

// What needs floating-point or SIMD registers (the "fp" extension's off set).
constexpr aarch64_feature_flags AARCH64_FL_FP_REGS = 0x3807ff1f3c0;

enum aarch64_parse_result {
  AARCH64_PARSE_OK = 0,
  AARCH64_PARSE_MISSING_ARG = 1,
  AARCH64_PARSE_INVALID_FEATURE = 2,
};

// Applies "+ext+noext..." to *ISA_FLAGS (left alone unless the whole text is
// accepted); an unknown name is given back in *INVALID_EXTENSION when that
// is not null.
int aarch64_parse_extension(const char *str, aarch64_feature_flags *isa_flags,
                            std::string *invalid_extension);

// The shortest "+ext...+noext..." that turns the architecture's DEFAULT_FLAGS
// into ISA_FLAGS; a string from xmalloc.
char *aarch64_get_extension_string_for_isa_flags(aarch64_feature_flags isa_flags,
                                                 aarch64_feature_flags default_flags);

// "PROCESSOR[+ext...]" rewritten as "ARCH+ext..." (from xmalloc); an unknown
// processor is a fatal error.
char *aarch64_rewrite_selected_cpu(const char *name);

// The "rewrite_mcpu" spec function: rewrites its last argument.
const char *aarch64_rewrite_mcpu(int argc, const char **argv);

void aarch64_get_all_extension_candidates(vec<const char *> *candidates);

void aarch64_set_asm_isa_flags(tolvar_options *opts, aarch64_feature_flags flags);

#endif

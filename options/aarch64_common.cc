// 64-bit Arm option support: the "+ext" parser, the extension string of a
// feature set, the -mcpu= rewriter and the ISA flags of the option record.
#include "options/aarch64_common.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "diagnostics/diagnostic_core.h"
#include "options/options_record.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/fancy_abort.h"

// "crypto" stands for aes and sha2 together, not for its own bit.
static constexpr aarch64_feature_flags AES_AND_SHA2 = 0x3000;
static constexpr aarch64_feature_flags SM4_BIT = 0x200;

static bool is_crypto(const aarch64_extension_info &ext) {
  return strcmp(ext.name, "crypto") == 0;
}

static aarch64_feature_flags telling_bits(const aarch64_extension_info &ext) {
  return is_crypto(ext) ? AES_AND_SHA2 : ext.canonical;
}

int aarch64_parse_extension(const char *str, aarch64_feature_flags *isa_flags,
                            std::string *invalid_extension) {
  aarch64_feature_flags flags = *isa_flags;
  while (*str) {
    // Skip the '+' that introduces the item.
    str++;
    size_t len = strcspn(str, "+");
    if (len == 0)
      return AARCH64_PARSE_MISSING_ARG;
    bool adding = true;
    const char *name = str;
    if (strncmp(str, "no", 2) == 0) {
      if (len == 2)
        return AARCH64_PARSE_MISSING_ARG;
      adding = false;
      name += 2;
    }
    size_t name_len = len - (name - str);
    const aarch64_extension_info *ext = all_extensions;
    for (; ext->name; ext++)
      if (strlen(ext->name) == name_len && strncmp(ext->name, name, name_len) == 0)
        break;
    if (!ext->name) {
      if (invalid_extension)
        invalid_extension->assign(name, name_len);
      return AARCH64_PARSE_INVALID_FEATURE;
    }
    if (adding)
      flags |= ext->flags_on;
    else
      flags &= ~ext->flags_off;
    str += len;
  }
  *isa_flags = flags;
  return AARCH64_PARSE_OK;
}

// The assembler knows "rdma" as "rdm".
static void append_extension(std::string &out, const char *prefix, const char *name) {
  out += prefix;
  out += strncmp(name, "rdm", 3) == 0 ? "rdm" : name;
}

char *aarch64_get_extension_string_for_isa_flags(aarch64_feature_flags isa_flags,
                                                 aarch64_feature_flags default_flags) {
  size_t count = 0;
  while (all_extensions[count].name)
    count++;

  // Additions from the last row back: an extension that implies others
  // comes later, so it is found before what it implies and covers it.
  aarch64_feature_flags current = default_flags;
  std::vector<bool> added(count);
  for (size_t i = count; i-- > 0;) {
    const aarch64_extension_info &ext = all_extensions[i];
    aarch64_feature_flags bits = telling_bits(ext);
    if ((bits & isa_flags & ~current) == bits) {
      added[i] = true;
      current |= ext.flags_on;
    }
  }
  std::string out;
  for (size_t i = 0; i < count; i++)
    if (added[i])
      append_extension(out, "+", all_extensions[i].name);

  // Removals in table order. When aes and sha2 both go and sm4 is not left,
  // the pair is said once, as "+nocrypto", rather than row by row.
  for (size_t i = 0; i < count; i++) {
    const aarch64_extension_info &ext = all_extensions[i];
    if ((ext.canonical & AES_AND_SHA2) &&
        (current & ~isa_flags & AES_AND_SHA2) == AES_AND_SHA2 && !(current & SM4_BIT))
      continue;
    if (telling_bits(ext) & current & ~isa_flags) {
      append_extension(out, "+no", ext.name);
      current &= ~ext.flags_off;
    }
  }
  return xstrdup(out.c_str());
}

char *aarch64_rewrite_selected_cpu(const char *name) {
  const char *plus = strchr(name, '+');
  size_t name_len = plus ? size_t(plus - name) : strlen(name);
  const char *extensions = plus ? plus : "";

  const aarch64_processor_info *cpu = all_cores;
  for (; cpu->name[0]; cpu++)
    if (strlen(cpu->name) == name_len && strncmp(cpu->name, name, name_len) == 0)
      break;
  const aarch64_arch_info *arch = all_architectures;
  if (cpu->name[0])
    for (; arch->name[0]; arch++)
      if (arch->arch == cpu->arch)
        break;
  if (!cpu->name[0] || !arch->name[0])
    fatal_error(input_location, "unknown value %qs for %<-mcpu%>", name);

  aarch64_feature_flags flags = cpu->flags;
  aarch64_parse_extension(extensions, &flags, nullptr);
  char *extension_string = aarch64_get_extension_string_for_isa_flags(flags, arch->flags);
  char *result = concat(arch->name, extension_string, nullptr);
  free(extension_string);
  return result;
}

const char *aarch64_rewrite_mcpu(int argc, const char **argv) {
  tolvar_assert(argc >= 1);
  return aarch64_rewrite_selected_cpu(argv[argc - 1]);
}

void aarch64_get_all_extension_candidates(vec<const char *> *candidates) {
  for (const aarch64_extension_info *ext = all_extensions; ext->name; ext++)
    candidates->safe_push(ext->name);
}

void aarch64_set_asm_isa_flags(tolvar_options *opts, aarch64_feature_flags flags) {
  opts->aarch64_asm_isa_flags = flags;
  opts->aarch64_isa_flags = (opts->target_flags & AARCH64_TARGET_GENERAL_REGS_ONLY)
                                ? flags & ~AARCH64_FL_FP_REGS
                                : flags;
}

// 64-bit Arm option support: extension lists, extension strings, the -mcpu=
// rewriter over every processor, and the ISA flags of the option record.
#include "options/aarch64_common.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <csignal>
#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "options/options_record.h"

namespace {

// Calls the -mcpu= rewriter and copies its result into a std::string. The rewriter's text belongs
// to the caller and is released here with free, so each test can compare plain strings without
// freeing anything itself.
std::string rewrite(const char *cpu) {
  char *text = aarch64_rewrite_selected_cpu(cpu);
  std::string result = text;
  free(text);
  return result;
}

// Builds the extension string that turns the flags in current into the flags in wanted, copies it,
// and releases the caller-owned original with free.
std::string extension_string(aarch64_feature_flags wanted,
                             aarch64_feature_flags current) {
  char *text = aarch64_get_extension_string_for_isa_flags(wanted, current);
  std::string result = text;
  free(text);
  return result;
}

const aarch64_processor_info *find_core(const char *name) {
  // The processor table ends at the row whose name starts with a NUL character. The first row with
  // a matching name wins, so for a name that appears twice only the earlier row is ever returned.
  for (const aarch64_processor_info *cpu = all_cores; cpu->name[0]; cpu++)
    if (strcmp(cpu->name, name) == 0)
      return cpu;
  // No row has this name.
  return nullptr;
}

const aarch64_arch_info *find_arch(int32_t id) {
  // Finds the architecture row by its numeric id rather than by name. It scans up to the row whose
  // name is empty and returns the first row with that id.
  for (const aarch64_arch_info *arch = all_architectures; arch->name[0]; arch++)
    if (arch->arch == id)
      return arch;
  return nullptr;
}

// Each pair maps an -mcpu= value to the architecture name and extension string it is rewritten to.
// The input is printed on failure, so a wrong row is easy to find.
TEST(Aarch64RewriteCpu, KnownSpellings) {
  const std::pair<const char *, const char *> cases[] = {
      {"cortex-a53", "armv8-a+crc"},
      {"thunderx", "armv8-a+crc+crypto"},
      {"cortex-a76", "armv8.2-a+dotprod+fp16+rcpc"},
      {"cortex-a76+nodotprod", "armv8.2-a+fp16+rcpc"},
      {"cortex-a76+nofp", "armv8.2-a+rcpc+nofp"},
      {"apple-m1", "armv8.4-a+fp16+sb+ssbs"},
      {"neoverse-v1", "armv8.4-a+rng+i8mm+bf16+sve+ssbs+profile"},
      {"generic", "armv8-a"},
      {"generic+rdma", "armv8-a+rdm"},
      {"cortex-r82", "armv8-r"},
      {"generic-armv9-a", "armv9-a"},
      // Extensions may take away what the processor has and add more.
      {"thunderx+nocrypto", "armv8-a+crc"},
      {"thunderx+noaes", "armv8-a+crc+sha2"},
      {"generic+crc+nocrc", "armv8-a"},
      {"apple-m1+nosimd", "armv8.4-a+fp16+sb+ssbs+nosimd"},
      // A list the parser refuses leaves the processor's own flags.
      {"cortex-a53+bogus", "armv8-a+crc"},
      {"cortex-a53+", "armv8-a+crc"},
      {"cortex-a53+no", "armv8-a+crc"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(rewrite(c.first), c.second) << c.first;
}

// Given two arguments, only the last is rewritten: the result matches rewriting
// "cortex-a76+nodotprod" alone. The string it returns is freed here like the rewriter's own.
TEST(Aarch64RewriteCpu, MapFunctionRewritesLastArgument) {
  const char *argv[] = {"cortex-a53", "cortex-a76+nodotprod"};
  const char *result = aarch64_rewrite_mcpu(2, argv);
  EXPECT_STREQ(result, "armv8.2-a+fp16+rcpc");
  free(const_cast<char *>(result));
}

TEST(Aarch64RewriteCpuDeath, UnknownProcessorIsFatal) {
  // The threadsafe style runs the dying code in a freshly started copy of the test binary, so the
  // child sets its own program name and diagnostic state below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [](const char *value) {
    progname = "tolvar";
    // Resets the diagnostic context in the child, so the fatal message starts with the "tolvar:"
    // prefix set just above.
    global_dc->initialize(0);
    aarch64_rewrite_selected_cpu(value);
  };
  // The whole value is named, extensions included; an empty name and a
  // prefix of a processor's name are no processors.
  EXPECT_EXIT(run("foo+crc"), testing::ExitedWithCode(1),
              "tolvar: fatal error: unknown value .foo\\+crc. for .-mcpu.");
  // In these patterns each "." matches one quote character around the value, and "\\+" matches a
  // literal plus sign.
  EXPECT_EXIT(run(""), testing::ExitedWithCode(1), "unknown value .. for .-mcpu.");
  EXPECT_EXIT(run("cortex-a7"), testing::ExitedWithCode(1),
              "unknown value .cortex-a7. for .-mcpu.");
  EXPECT_EXIT(run("+crc"), testing::ExitedWithCode(1), "unknown value .\\+crc. for");
  // With no arguments at all there is nothing to rewrite, and the map function aborts with an
  // internal compiler error rather than a normal fatal exit.
  const char *none[] = {nullptr};
  EXPECT_EXIT(aarch64_rewrite_mcpu(0, none), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
}

// The parser's name for what the assembler spells "rdm".
std::string parser_spelling(std::string extensions) {
  // Adds an "a" after each "rdm" that ends an item. For example, "+rdm+crc" becomes "+rdma+crc"
  // and "+nordm" becomes "+nordma". "+rdma" is left alone because the character after "rdm" is
  // neither the end nor '+'. The step of 4 moves past the three letters and one more character.
  for (size_t at = 0; (at = extensions.find("rdm", at)) != std::string::npos; at += 4)
    if (at + 3 == extensions.size() || extensions[at + 3] == '+')
      extensions.insert(at + 3, "a");
  return extensions;
}

// Rewriting a processor and applying the extension string to its
// architecture must give the processor's own flags back.
TEST(Aarch64RewriteCpu, EveryProcessorRoundTrips) {
  // Counts every row, skipped duplicates included, so the final check fixes the full length of the
  // processor table.
  size_t rows = 0;
  for (const aarch64_processor_info *cpu = all_cores; cpu->name[0]; cpu++, rows++) {
    SCOPED_TRACE(cpu->name);
    const aarch64_arch_info *arch = find_arch(cpu->arch);
    // A processor whose architecture id has no table row would make the prefix check below
    // meaningless, so that row stops the test.
    ASSERT_NE(arch, nullptr);
    // The second "generic" row is never found by name.
    if (find_core(cpu->name) != cpu)
      continue;
    std::string text = rewrite(cpu->name);
    // The rewritten text must begin with the architecture's name. Whatever follows that name is
    // the extension list.
    ASSERT_EQ(text.compare(0, strlen(arch->name), arch->name), 0) << text;
    std::string extensions = parser_spelling(text.substr(strlen(arch->name)));
    // Parsing starts from the architecture's base flags, just as the assembler would start from
    // the rewritten -march.
    aarch64_feature_flags flags = arch->flags;
    std::string invalid;
    ASSERT_EQ(aarch64_parse_extension(extensions.c_str(), &flags, &invalid),
              AARCH64_PARSE_OK)
        << text << " " << invalid;
    EXPECT_EQ(flags, cpu->flags) << text;
  }
  EXPECT_EQ(rows, 83u);
}

// The same with each extension added to or taken from each processor. The
// one bit an extension string cannot carry is "crypto"'s own, once aes and
// sha2 are said apart.
TEST(Aarch64ExtensionString, ReappliesToTheSameFlags) {
  // This bit is cleared on both sides of the comparison below. All other bits must survive the
  // trip through the string and back.
  const aarch64_feature_flags crypto_bit = 0x4000;
  for (const aarch64_processor_info *cpu = all_cores; cpu->name[0]; cpu++) {
    const aarch64_arch_info *arch = find_arch(cpu->arch);
    for (const aarch64_extension_info *ext = all_extensions; ext->name; ext++)
      for (const char *form : {"+", "+no"}) {
        std::string item = std::string(form) + ext->name;
        aarch64_feature_flags wanted = cpu->flags;
        ASSERT_EQ(aarch64_parse_extension(item.c_str(), &wanted, nullptr),
                  AARCH64_PARSE_OK);
        // The string is built relative to the architecture's flags, not the processor's, so it has
        // to describe the whole difference between the two.
        std::string text = extension_string(wanted, arch->flags);
        aarch64_feature_flags again = arch->flags;
        // The string is written in the assembler's spelling, so "rdm" is renamed before the parser
        // reads it.
        ASSERT_EQ(aarch64_parse_extension(parser_spelling(text).c_str(), &again, nullptr),
                  AARCH64_PARSE_OK)
            << text;
        EXPECT_EQ(again & ~crypto_bit, wanted & ~crypto_bit)
            << cpu->name << item << " gave " << text;
      }
  }
}

TEST(Aarch64Tables, TellingRows) {
  struct core_case {
    const char *name;
    const char *arch;
    aarch64_feature_flags flags;
  };
  // Exact flag values for a few processors, so a change to their table rows shows up even when the
  // round trip above still holds.
  const core_case cases[] = {
      {"cortex-a53", "armv8-a", 0x10000000008c0},
      {"cortex-a76", "armv8.2-a", 0x7000000050de0},
      {"apple-m1", "armv8.4-a", 0x1f002500070df0},
      {"apple-m2", "armv8.4-a", 0x1f002500370df0},
      {"apple-m3", "armv8.4-a", 0x1f002500370df0},
      {"neoverse-v1", "armv8.4-a", 0x1f002c00770df8},
      {"cortex-r82", "armv8-r", 0x41f002000060df0},
      {"grace", "armv9-a", 0x83f002f3e77bff0},
      {"generic", "armv8-a", 0x10000000000c0},
      {"generic-armv9-a", "armv9-a", 0x83f002702470df0},
  };
  for (const core_case &c : cases) {
    const aarch64_processor_info *cpu = find_core(c.name);
    ASSERT_NE(cpu, nullptr) << c.name;
    EXPECT_STREQ(find_arch(cpu->arch)->name, c.arch) << c.name;
    EXPECT_EQ(cpu->flags, c.flags) << c.name;
  }
  // Walks to the terminating row, which has an empty name.
  const aarch64_processor_info *end = all_cores;
  while (end->name[0])
    end++;
  EXPECT_EQ(end->arch, AARCH64_NO_ARCH);
  // "generic" appears twice, at the last named row and three rows before it. find_core returns the
  // earlier one, which is why the round-trip test skips the later one.
  EXPECT_STREQ(end[-1].name, "generic");
  EXPECT_STREQ(end[-4].name, "generic");

  int32_t id = 0;
  // Each architecture's id must equal its position in the table, so indexing by id and searching
  // by id agree.
  for (const aarch64_arch_info *arch = all_architectures; arch->name[0]; arch++)
    EXPECT_EQ(arch->arch, id++) << arch->name;
  EXPECT_EQ(id, AARCH64_NO_ARCH);
  // The terminator sits at the index AARCH64_NO_ARCH and carries that same id.
  EXPECT_EQ(all_architectures[AARCH64_NO_ARCH].arch, AARCH64_NO_ARCH);
}

// The extension-string walk relies on this order: what an extension turns
// on is itself or came earlier in the table.
TEST(Aarch64Tables, ExtensionsInDependencyOrder) {
  aarch64_feature_flags seen = 0;
  size_t rows = 0;
  for (const aarch64_extension_info *ext = all_extensions; ext->name; ext++, rows++) {
    // The row's own bit is added first, so an extension may turn itself on.
    seen |= ext->canonical;
    // Everything an extension turns on must already be in seen: either its own bit or the bit of
    // an earlier row.
    EXPECT_EQ(ext->flags_on & ~seen, 0u) << ext->name;
    EXPECT_NE(ext->flags_on & ext->canonical, 0u) << ext->name;
    // Removing an extension must always clear its own bit.
    EXPECT_NE(ext->flags_off & ext->canonical, 0u) << ext->name;
  }
  // Fixes the table length, so an added or removed extension is noticed here as well.
  EXPECT_EQ(rows, 45u);
}

TEST(Aarch64ParseExtension, Items) {
  struct parse_case {
    const char *text;
    aarch64_feature_flags before;
    int result;
    aarch64_feature_flags after; // also the flags kept on failure
    const char *invalid;
  };
  // Each failing case leaves its flags exactly as they were before, even when valid items came
  // before the bad one. "+crc+foo" keeps 0x40 rather than adding crc's bit. The invalid name is
  // reported without its "no" prefix. Names must match exactly: case, prefixes and extra letters
  // all fail. "rdm" is refused, which is why parser_spelling exists.
  const parse_case cases[] = {
      {"", 0x10000000000c0, AARCH64_PARSE_OK, 0x10000000000c0, ""},
      {"+crc", 0x10000000000c0, AARCH64_PARSE_OK, 0x10000000008c0, ""},
      {"+sve2-aes", 0, AARCH64_PARSE_OK, 0x64120c0, ""},
      {"+nofp", 0x10000000008c0, AARCH64_PARSE_OK, 0x1000000000800, ""},
      {"+crypto+nosha2", 0, AARCH64_PARSE_OK, 0x20c0, ""},
      {"+nosha2+crypto", 0, AARCH64_PARSE_OK, 0x70c0, ""},
      {"+lse128+nolse", 0, AARCH64_PARSE_OK, 0, ""},
      // Any introducer character is taken as "+".
      {"xcrc", 0, AARCH64_PARSE_OK, 0x800, ""},
      {"+", 0x40, AARCH64_PARSE_MISSING_ARG, 0x40, ""},
      {"+crc+", 0x40, AARCH64_PARSE_MISSING_ARG, 0x40, ""},
      {"+crc++sve", 0x40, AARCH64_PARSE_MISSING_ARG, 0x40, ""},
      {"+no", 0x40, AARCH64_PARSE_MISSING_ARG, 0x40, ""},
      {"+crc+foo", 0x40, AARCH64_PARSE_INVALID_FEATURE, 0x40, "foo"},
      {"+nofoo+crc", 0x40, AARCH64_PARSE_INVALID_FEATURE, 0x40, "foo"},
      {"+rdm", 0, AARCH64_PARSE_INVALID_FEATURE, 0, "rdm"},
      {"+CRC", 0, AARCH64_PARSE_INVALID_FEATURE, 0, "CRC"},
      {"+sve2-ae", 0, AARCH64_PARSE_INVALID_FEATURE, 0, "sve2-ae"},
      {"+crcx", 0, AARCH64_PARSE_INVALID_FEATURE, 0, "crcx"},
  };
  for (const parse_case &c : cases) {
    SCOPED_TRACE(c.text);
    aarch64_feature_flags flags = c.before;
    std::string invalid;
    // invalid is filled in only for an unknown name. For a missing argument it stays empty.
    EXPECT_EQ(aarch64_parse_extension(c.text, &flags, &invalid), c.result);
    EXPECT_EQ(flags, c.after);
    EXPECT_EQ(invalid, c.invalid);
    // Without a place for the name, only the result is given.
    flags = c.before;
    EXPECT_EQ(aarch64_parse_extension(c.text, &flags, nullptr), c.result);
  }
}

TEST(Aarch64ExtensionString, AddsAndRemoves) {
  struct string_case {
    aarch64_feature_flags wanted;
    aarch64_feature_flags current;
    const char *text;
  };
  // Each case gives the text that takes current to wanted, and an empty string when the two are
  // equal.
  const string_case cases[] = {
      {0xc0, 0x30c0, "+nocrypto"},
      {0xc0, 0x32c0, "+nosm4+nocrypto"},
      {0x2c0, 0x32c0, "+nosha2+noaes"},
      {0x30c0, 0x30c0, ""},
      {0x70c0, 0xc0, "+crypto"},
      {0x30c0, 0xc0, "+crypto"},
      {0x20c0, 0xc0, "+aes"},
      {0x4c0, 0xc0, "+rdm"},
      {0xc0, 0x4c0, "+nordm"},
      // Additions come before removals, each in table order.
      {0x10000000008c0 | 0x10000, 0x10000000000c0 | 0x8, "+crc+fp16+norng"},
      {0, 0xc0, "+nofp"},
  };
  // Flags are printed in hex, the same form as the table.
  for (const string_case &c : cases)
    EXPECT_EQ(extension_string(c.wanted, c.current), c.text)
        << std::hex << c.wanted << " from " << c.current;
}

TEST(Aarch64IsaFlags, GeneralRegsOnlyKeepsAssemblerFlags) {
  tolvar_options opts = tolvar_options();
  const aarch64_feature_flags neoverse_v1 = find_core("neoverse-v1")->flags;
  // With no target flags set, both the assembler flags and the ISA flags get the value unchanged.
  aarch64_set_asm_isa_flags(&opts, neoverse_v1);
  EXPECT_EQ(opts.aarch64_asm_isa_flags, neoverse_v1);
  EXPECT_EQ(opts.aarch64_isa_flags, neoverse_v1);

  // Only general-purpose registers may be used. The assembler flags must still hold everything the
  // processor supports, while the flags for code generation drop the register-dependent set.
  opts.target_flags = AARCH64_TARGET_GENERAL_REGS_ONLY;
  aarch64_set_asm_isa_flags(&opts, neoverse_v1);
  EXPECT_EQ(opts.aarch64_asm_isa_flags, neoverse_v1);
  // fp, simd and everything that needs their registers are gone; the
  // rest (rng, crc, lse, architecture level) stays.
  EXPECT_EQ(opts.aarch64_isa_flags, neoverse_v1 & ~AARCH64_FL_FP_REGS);
  for (const char *name : {"fp", "simd", "sve", "bf16", "i8mm", "fp16", "dotprod"}) {
    aarch64_feature_flags bit = 0;
    // Looks up each extension's own bit by name in the extension table.
    for (const aarch64_extension_info *ext = all_extensions; ext->name; ext++)
      if (strcmp(ext->name, name) == 0)
        bit = ext->canonical;
    EXPECT_EQ(opts.aarch64_isa_flags & bit, 0u) << name;
    EXPECT_NE(opts.aarch64_asm_isa_flags & bit, 0u) << name;
  }
  EXPECT_NE(opts.aarch64_isa_flags & 0x8, 0u);          // rng
  EXPECT_NE(opts.aarch64_isa_flags & 0x800, 0u);        // crc
  EXPECT_NE(opts.aarch64_isa_flags & (1ull << 48), 0u); // Armv8-A
}

// Candidates are appended after whatever the vector already holds. The 45 extension names plus the
// entry pushed first give 46. The order follows the extension table, which puts "rng" first and
// "crypto" twelfth.
TEST(Aarch64Extensions, Candidates) {
  auto_vec<const char *> names;
  names.safe_push("already");
  aarch64_get_all_extension_candidates(&names);
  ASSERT_EQ(names.length(), 46u);
  EXPECT_STREQ(names[0], "already");
  EXPECT_STREQ(names[1], "rng");
  EXPECT_STREQ(names[12], "crypto");
  EXPECT_STREQ(names[45], "gcs");
}

} // namespace

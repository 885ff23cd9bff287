// Fuzz target: the first byte chooses flags, the bytes up to the next NUL
// are the pattern and the rest is the subject. The engine must not crash,
// and what it reports must lie inside the subject.
#include "support/regex/regex.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok) {
  if (!ok)
    abort();
}

void posix_interface(const std::string &pattern, const std::string &subject,
                     uint8_t flags) {
  // The flag byte's bits that coincide with the four compile flags are kept, so one byte reaches
  // every combination of them.
  int cflags = flags & (REG_EXTENDED | REG_ICASE | REG_NEWLINE | REG_NOSUB);
  // The high nibble, shifted down, supplies the two execution flags.
  int eflags = (flags >> 4) & (REG_NOTBOL | REG_NOTEOL);
  regex_t re;
  int code = xregcomp(&re, pattern.c_str(), cflags);
  // Compilation may return success or an error code below REG_ERPAREN, but never REG_NOMATCH,
  // which is a match status, and never REG_ERPAREN itself.
  check(code >= REG_NOERROR && code <= REG_ERPAREN && code != REG_NOMATCH &&
        code != REG_ERPAREN);
  if (code != 0)
    return;
  regmatch_t m[4];
  int status = xregexec(&re, subject.c_str(), 4, m, eflags);
  check(status == 0 || status == REG_NOMATCH || status == REG_ESPACE);
  // xregexec reads the subject only up to its first NUL, so reported offsets are bounded by that
  // prefix rather than by subject.size().
  regoff_t length = static_cast<regoff_t>(strlen(subject.c_str()));
  // Under REG_NOSUB the registers are left unwritten, so only a match with registers is checked.
  if (status == 0 && !(cflags & REG_NOSUB)) {
    check(0 <= m[0].rm_so && m[0].rm_so <= m[0].rm_eo && m[0].rm_eo <= length);
    // Each of the four slots is either unused (-1,-1) or lies inside the subject.
    for (const regmatch_t &g : m)
      check((g.rm_so == -1 && g.rm_eo == -1) ||
            (0 <= g.rm_so && g.rm_so <= length && 0 <= g.rm_eo && g.rm_eo <= length));
  }
  xregfree(&re);
}

void syntax_bit_interface(const std::string &pattern, const std::string &subject,
                          reg_syntax_t syntax) {
  regex_t buffer = {};
  char fastmap[256];
  buffer.fastmap = fastmap;
  // The syntax is a process-wide setting; it is restored right after compiling so the next input
  // starts from the same state.
  reg_syntax_t old = xre_set_syntax(syntax);
  const char *message = xre_compile_pattern(pattern.data(), pattern.size(), &buffer);
  xre_set_syntax(old);
  if (!message) {
    int size = static_cast<int>(subject.size());
    re_registers regs = {};
    // A start of -1 means no match and -2 means the matcher gave up.
    int start = xre_search(&buffer, subject.data(), size, 0, size, &regs);
    check(start >= -2 && start <= size);
    if (start >= 0)
      check(regs.start[0] == start && regs.end[0] >= start && regs.end[0] <= size);
    // A negative range searches backwards from the end, here without registers.
    int back = xre_search(&buffer, subject.data(), size, size, -size, nullptr);
    check(back >= -2 && back <= size);
    int half = size / 2;
    // The subject is split in two to exercise matching across the string boundary; for a 5-byte
    // subject the halves are 2 and 3 bytes.
    int matched = xre_match_2(&buffer, subject.data(), half, subject.data() + half,
                              size - half, 0, &regs, size);
    check(matched >= -2 && matched <= size);
    // The search above had the matcher allocate the register arrays, so they are released here.
    free(regs.start);
    free(regs.end);
  }
  // The program is released whether or not compilation succeeded.
  free(buffer.program);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  const char *rest = reinterpret_cast<const char *>(data + 1);
  size_t n = size - 1;
  const char *nul = static_cast<const char *>(memchr(rest, 0, n));
  // Without a NUL the whole remainder is the pattern and the subject stays empty.
  size_t pattern_length = nul ? static_cast<size_t>(nul - rest) : n;
  std::string pattern(rest, pattern_length);
  std::string subject = nul ? std::string(nul + 1, rest + n) : std::string();
  posix_interface(pattern, subject, data[0]);
  // Any combination of syntax bits, drawn from the pattern's first bytes.
  reg_syntax_t syntax = data[0];
  // Up to four pattern bytes are folded in; flag byte 1 and pattern "a" give 1 * 131 + 97 = 228.
  for (size_t i = 0; i < pattern_length && i < 4; i++)
    syntax = syntax * 131 + static_cast<unsigned char>(rest[i]);
  // Only the low 18 bits are kept.
  syntax_bit_interface(pattern, subject, syntax & 0x3ffff);
  return 0;
}

// The macOS start-up edits of the decoded command line: -arch is checked and
// removed, the deployment target normalised or derived, and the platform's
// defaults added.
#include "driver/darwin_driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "diagnostics/diagnostic_core.h"
#include "driver/host_darwin_queries.h"
#include "options/option_decode.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/alloc.h"
#include "support/obstack.h"
#include "support/safe_ctype.h"

namespace {

// A number of at most two digits at *P; advances P. False when there is no
// digit or the value is above 99.
bool read_part(const char *&p, unsigned long *value, bool *leading_zero) {
  if (!ISDIGIT(*p))
    return false;
  *leading_zero = p[0] == '0' && ISDIGIT(p[1]);
  unsigned long v = 0;
  while (ISDIGIT(*p)) {
    v = v * 10 + unsigned(*p - '0');
    // Checked after each digit, so '100' fails at its third digit, while leading zeros, as in
    // '007', keep v small and read as 7.
    if (v > 99)
      return false;
    p++;
  }
  *value = v;
  return true;
}

void remove_option(unsigned *count, cl_decoded_option *options, unsigned i) {
  memmove(&options[i], &options[i + 1], (*count - i - 1) * sizeof(cl_decoded_option));
  (*count)--;
}

// The options added here live as long as the decoded options they join:
// their texts go on opts_obstack with the canonical words, and the array is
// grown in place, so whoever owns the array owns the additions.
const char *keep(const char *text, size_t len) {
  return static_cast<const char *>(obstack_copy0(&opts_obstack, text, len));
}

// A validated version on opts_obstack; the heap copy validation may have
// made is freed.
const char *keep_version(const char *given, const char *validated) {
  // A valid version has at most two digits per part, eight characters in all, so the bound of 32
  // never cuts one.
  const char *kept = keep(validated, strnlen(validated, 32));
  if (validated != given)
    free(const_cast<char *>(validated));
  return kept;
}

void append_option(unsigned *count, cl_decoded_option **options, size_t index,
                   const char *arg) {
  *options = static_cast<cl_decoded_option *>(
      xrealloc(*options, (*count + 1) * sizeof(cl_decoded_option)));
  // The array may have moved, so the entry is built through the updated pointer, as option INDEX
  // with ARG and value 1.
  generate_option(index, arg, 1, OPTF_DRIVER, &(*options)[*count]);
  (*count)++;
  darwin_appended_options++;
}

// The deployment target of the running kernel, or null with a warning.
const char *version_from_kernel() {
  char release[32];
  if (!host_kernel_release(release, sizeof release)) {
    warning(0, "%<sysctl%> for %<kern.osversion%> failed: %m");
    return nullptr;
  }
  int len = 0;
  int d = 0;
  // Reads at most two leading digits, the kernel's major number: '23.1.0' gives d = 23 with len =
  // 2.
  while (len < 2 && ISDIGIT(release[len]))
    d = d * 10 + (release[len++] - '0');
  // A dot must follow those digits, so a three-digit major or a release with no dot is rejected.
  if (len == 0 || release[len] != '.') {
    warning(0, "could not understand %<kern.osversion%> %q.*s", int(strlen(release)),
            release);
    return nullptr;
  }
  char *derived;
  // Majors from 20 give d - 9 (23 gives '14.00.00', which validation rewrites to '14.0.0'); 9 to
  // 19 give 10.(d - 4).0 (19 gives '10.15.0'); smaller ones give 10.(d - 4) (8 gives '10.4').
  if (d >= 20)
    derived = xasprintf("%d.00.00", d - 9);
  else if (d >= 9)
    derived = xasprintf("10.%d.0", d - 4);
  else
    derived = xasprintf("10.%d", d - 4);
  const char *v = validate_macosx_version_min(derived);
  if (!v)
    warning(0, "could not understand version %qs", derived);
  else
    v = keep_version(derived, v);
  free(derived);
  return v;
}

} // namespace

unsigned darwin_appended_options;

const char *validate_macosx_version_min(const char *text) {
  size_t len = strlen(text);
  if (len < 2 || !ISDIGIT(text[0]) || !ISDIGIT(text[len - 1]))
    return nullptr;
  for (const char *p = text; *p; p++)
    if (!ISDIGIT(*p) && *p != '.')
      return nullptr;
  const char *p = text;
  unsigned long major = 0, minor = 0, patch = 0;
  bool zero = false;
  // A leading '0' on the major part, as in '010.4', forces a rewrite to plain numbers.
  bool rewrite = text[0] == '0';
  if (!read_part(p, &major, &zero) || major < 10)
    return nullptr;
  // A bare major: '10' alone is rejected, and any other, such as '11', is rewritten to '11.0.0'.
  if (*p == '\0') {
    if (major == 10)
      return nullptr;
    rewrite = true;
  } else {
    if (*p++ != '.' || !read_part(p, &minor, &zero))
      return nullptr;
    rewrite |= zero;
    if (*p != '\0') {
      if (*p++ != '.' || !read_part(p, &patch, &zero) || *p != '\0')
        return nullptr;
      rewrite |= zero;
    }
  }
  // '10.4' comes back as the same pointer, while '10.05' is rewritten below to '10.5.0'.
  if (!rewrite)
    return text;
  return xasprintf("%2lu.%lu.%lu", major, minor, patch);
}

void darwin_driver_init(unsigned *decoded_options_count,
                        cl_decoded_option **decoded_options) {
  unsigned *count = decoded_options_count;
  darwin_appended_options = 0;
  // The loop starts at entry 1, skipping the program name, so with fewer than two entries nothing
  // is checked or added.
  if (*count < 2)
    return;
  bool seen_x86 = false;
  bool seen_ppc = false;
  bool exported_symbols = false;
  bool sysroot_given = false;
  bool version_given = false;
  const char *version = nullptr;

  for (unsigned i = 1; i < *count;) {
    cl_decoded_option &o = (*decoded_options)[i];
    if (o.error_bits & OPTERR_MISSING_ARG) {
      i++;
      continue;
    }
    switch (o.option_index) {
    case OPT_arch: {
      const char *arch = o.arg_text;
      // The x86 and PowerPC names only set a flag for one warning after the loop, arm64 passes
      // silently, and any other name is an error; every -arch is removed.
      if (strcmp(arch, "i386") == 0 || strcmp(arch, "x86_64") == 0)
        seen_x86 = true;
      else if (strcmp(arch, "ppc") == 0 || strcmp(arch, "ppc64") == 0)
        seen_ppc = true;
      else if (strcmp(arch, "arm64") != 0)
        error("this compiler does not support %qs", arch);
      remove_option(count, *decoded_options, i);
      continue;
    }
    case OPT_Wl_:
    case OPT_Xlinker:
      // The 16 characters of '-exported_symbol' also match '-exported_symbols_list'; any such
      // linker argument stops -nodefaultexport from being added at the end.
      if (strncmp(o.arg_text, "-exported_symbol", 16) == 0)
        exported_symbols = true;
      break;
    case OPT__sysroot_eq:
    case OPT_isysroot:
      sysroot_given = true;
      break;
    case OPT_mmacosx_version_min_eq: {
      // Set even when the value is invalid, so a bad -mmacosx-version-min still stops the
      // environment and the kernel from being consulted.
      version_given = true;
      const char *v = validate_macosx_version_min(o.arg_text);
      if (!v)
        warning(0, "%qs is not valid for %<-mmacosx-version-min%>", o.original_text);
      else
        v = keep_version(o.arg_text, v);
      // The last occurrence decides: an invalid one leaves version null even after a valid earlier
      // one.
      version = v;
      remove_option(count, *decoded_options, i);
      continue;
    }
    default:
      break;
    }
    i++;
  }

  if (seen_ppc)
    warning(0, "this compiler does not support PowerPC (%<-arch%> option ignored)");
  if (seen_x86)
    warning(0, "this compiler does not support x86 (%<-arch%> option ignored)");

  if (*count < 2)
    return;

  if (!sysroot_given) {
    const char *sdkroot = getenv("SDKROOT");
    // SDKROOT is used only when it is absolute, not '/' itself, and readable.
    if (sdkroot && sdkroot[0] == '/' && strcmp(sdkroot, "/") != 0 &&
        access(sdkroot, R_OK) == 0)
      append_option(count, decoded_options, OPT__sysroot_eq,
                    keep(sdkroot, strlen(sdkroot)));
  }

  if (!version_given) {
    const char *env = getenv("MACOSX_DEPLOYMENT_TARGET");
    // An empty MACOSX_DEPLOYMENT_TARGET counts as unset, and the kernel is asked instead.
    if (env && env[0]) {
      version = validate_macosx_version_min(env);
      if (!version)
        warning(0, "could not understand version %qs", env);
      else
        version = keep_version(env, version);
    } else {
      version = version_from_kernel();
    }
  }
  if (version) {
    append_option(count, decoded_options, OPT_mmacosx_version_min_eq, version);
    // The assembler gets at most major.minor: '10.15.0' gives '10.15', while '10.4', with no
    // second dot, is passed as the same string.
    if (strchr(version, '.')) {
      const char *first = strchr(version, '.');
      const char *second = strchr(first + 1, '.');
      const char *asm_version =
          second ? keep(version, size_t(second - version)) : version;
      append_option(count, decoded_options, OPT_asm_macosx_version_min_eq, asm_version);
    }
  }

  if (!exported_symbols)
    append_option(count, decoded_options, OPT_nodefaultexport, nullptr);
}

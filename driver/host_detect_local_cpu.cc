// "native" for -march=, -mcpu= and -mtune=: the host's processor by family.
#include "driver/host_detect_local_cpu.h"

#include <cstdint>
#include <cstring>

#include "driver/host_darwin_queries.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

const char *host_detect_local_cpu(int argc, const char **argv) {
  if (argc < 1)
    tolvar_unreachable();
  const char *kind = argv[0];
  if (strcmp(kind, "arch") != 0 && strcmp(kind, "tune") != 0 && strcmp(kind, "cpu") != 0)
    return nullptr;
  // A failed family query counts as family 0, which no case matches.
  uint32_t family = 0;
  if (!host_cpu_family(&family))
    family = 0;
  // Any family not listed keeps this default: with kind "tune" and an unknown family the result is
  // "-mtune=apple-m1".
  const char *name = "apple-m1";
  switch (family) {
  case 0x07d34b9f:
    name = "apple-a12";
    break;
  case 0xda33d83d:
    name = "apple-m2";
    break;
  case 0xfa33415e:
  case 0x72015832:
  case 0x5f4dea93:
    name = "apple-m3";
    break;
  default:
    break;
  }
  // The result comes from xasprintf, so each call returns newly allocated text.
  return xasprintf("-m%s=%s", kind, name);
}

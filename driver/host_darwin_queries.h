// The macOS host queries the driver needs, behind one seam: the build picks
// the file that answers them.
#ifndef DRIVER_HOST_DARWIN_QUERIES_H
#define DRIVER_HOST_DARWIN_QUERIES_H

#include <cstddef>
#include <cstdint>

// The kernel release ("20.0.0") into BUF, at most SIZE - 1 bytes and a
// terminating nul; false with errno set when the query fails.
bool host_kernel_release(char *buf, size_t size);

// The processor family; false when it is not known.
bool host_cpu_family(uint32_t *family);

// Test-only: the answers the queries give from now on. A null RELEASE makes
// the release query fail; HAS_FAMILY false makes the family unknown.
void set_host_darwin_answers(const char *release, bool has_family, uint32_t family);

#endif

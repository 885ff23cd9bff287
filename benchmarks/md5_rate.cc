// MD5 throughput: hashes 16 KiB blocks for about SECONDS seconds and prints
// bytes per second of process CPU time (as openssl speed counts) in the form "openssl
// speed -mr" uses ("+F:...:md5:N").
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/md5.h"

int main(int argc, char **argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 1.0;
  std::vector<unsigned char> block(16384);
  for (size_t i = 0; i < block.size(); i++)
    block[i] = static_cast<unsigned char>(i * 131 + 7);
  md5_ctx ctx;
  md5_init_ctx(&ctx);
  auto cpu_seconds = [] {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  double start = cpu_seconds(), elapsed = 0;
  unsigned long long bytes = 0;
  do {
    for (int i = 0; i < 64; i++)
      md5_process_bytes(block.data(), block.size(), &ctx);
    bytes += 64ull * block.size();
    elapsed = cpu_seconds() - start;
  } while (elapsed < seconds);
  unsigned char out[16];
  md5_finish_ctx(&ctx, out);
  // The digest's first byte keeps the work from being optimised away.
  printf("+F:0:md5:%.2f %02x\n", bytes / elapsed, out[0]);
  return 0;
}

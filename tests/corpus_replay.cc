// Replays a fuzz corpus through its target's entry point: every input found
// to matter once stays a test. TOLVAR_FUZZ_CORPUS names the folder and
// TOLVAR_CORPUS_SUITE the test suite.
#include <gtest/gtest.h>

#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/resource_bound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

TEST(TOLVAR_CORPUS_SUITE, EveryInputRunsClean) {
  // An input that sends its target into an endless loop fails the replay
  // within the budget instead of taking the machine's memory.
  ResourceBound bound(60, 1024);
  DIR *dir = opendir(TOLVAR_FUZZ_CORPUS);
  ASSERT_NE(dir, nullptr) << TOLVAR_FUZZ_CORPUS;
  int inputs = 0;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name[0] == '.')
      continue;
    std::ifstream in(std::string(TOLVAR_FUZZ_CORPUS) + "/" + name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    SCOPED_TRACE(name);
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()),
                                     bytes.size()),
              0);
    inputs++;
  }
  closedir(dir);
  EXPECT_GT(inputs, 0);
}

} // namespace

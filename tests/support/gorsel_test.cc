// The collector interface: plain heap blocks, and finalizers refused.
#include "support/gorsel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

// Asking for zero bytes must still give at least one writable byte.
TEST(Gorsel, ZeroBytesGiveAUsableBlock) {
  char *block = static_cast<char *>(gorsel_internal_alloc(0, nullptr, 0, 0));
  block[0] = 'x';
  gorsel_free(block);
}

TEST(Gorsel, ClearedBlocksAreZero) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{100}, size_t{200000}}) {
    SCOPED_TRACE(std::to_string(size));
    // For size 0 only the one byte known usable is checked.
    size_t visible = size == 0 ? 1 : size;
    auto *block = static_cast<unsigned char *>(
        gorsel_internal_cleared_alloc(size, nullptr, size, 1));
    std::string zeros(visible, '\0');
    EXPECT_EQ(memcmp(block, zeros.data(), visible), 0);
    gorsel_free(block);
  }
}

TEST(Gorsel, ReallocKeepsTheContents) {
  // Reallocating a null pointer acts as a first allocation of 4 bytes.
  auto *block = static_cast<char *>(gorsel_realloc_stat(nullptr, 4));
  memcpy(block, "abcd", 4);
  // Growing to 100000 bytes must keep the first four bytes and make the whole new size writable,
  // up to index 99999.
  block = static_cast<char *>(gorsel_realloc_stat(block, 100000));
  EXPECT_EQ(memcmp(block, "abcd", 4), 0);
  block[99999] = 'z';
  gorsel_free(block);
}

// Does nothing; only its being non-null matters to the allocators.
void finalize(void *) {}

// Any finalizer makes either allocator abort with an internal compiler error naming the function.
TEST(GorselDeathTest, FinalizersAreAnInternalError) {
  EXPECT_EXIT(gorsel_internal_alloc(16, finalize, 16, 1),
              testing::KilledBySignal(SIGABRT),
              "internal compiler error: in gorsel_internal_alloc");
  EXPECT_EXIT(gorsel_internal_cleared_alloc(16, finalize, 16, 1),
              testing::KilledBySignal(SIGABRT),
              "internal compiler error: in gorsel_internal_cleared_alloc");
}

} // namespace

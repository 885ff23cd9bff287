// Allocation statistics: per-site recording and the vector report.
#include "support/mem_stats.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/capture_output.h"

namespace {

TEST(MemStats, TheVectorDescriptorStartsEmpty) {
  EXPECT_EQ(vec_mem_desc().site_count(), 0u);
  EXPECT_EQ(hash_table_usage().site_count(), 0u);
}

// The ints serve only as three distinct block addresses; their values are never read.
TEST(MemStats, SitesAreKeyedByPlaceAndBlocksByAddress) {
  mem_alloc_description<mem_usage> desc;
  // Equal places recorded through different strings are one site.
  std::string file_a = "a.cc", file_b = "a.cc";
  int b1, b2, b3;
  mem_usage *u1 = desc.register_descriptor(&b1, {file_a.c_str(), "f", 3}, 10);
  mem_usage *u2 = desc.register_descriptor(&b2, {file_b.c_str(), "f", 3}, 20);
  mem_usage *u3 = desc.register_descriptor(&b3, {"a.cc", "f", 4}, 5);
  EXPECT_EQ(u1, u2);
  EXPECT_NE(u1, u3);
  EXPECT_EQ(desc.site_count(), 2u);
  ASSERT_NE(desc.find_block(&b2), nullptr);
  EXPECT_EQ(desc.find_block(&b2)->size, 20u);
  // Forgetting a block removes it from the address lookup.
  desc.forget_block(&b2);
  EXPECT_EQ(desc.find_block(&b2), nullptr);
}

// Trace: 100 then 50 gives 150 live, which sets the peak; releasing 120 leaves 30; adding 10 gives
// 40, below the peak. Only the three registrations count as times.
TEST(MemStats, UsageTracksPeakAndTimes) {
  mem_usage u;
  u.register_overhead(100);
  u.register_overhead(50);
  u.release_overhead(120);
  u.register_overhead(10);
  EXPECT_EQ(u.allocated, 40u);
  EXPECT_EQ(u.peak, 150u);
  EXPECT_EQ(u.times, 3u);
}

// The sort comes out largest first: c leads with 7 bytes, and b beats a on the 5-byte tie by its
// peak of 9 against 0.
TEST(MemStats, CompareOrdersByBytesThenPeakThenTimes) {
  mem_usage a, b, c;
  a.allocated = 5;
  b.allocated = 5;
  b.peak = 9;
  c.allocated = 7;
  mem_usage *rows[] = {&a, &b, &c};
  tolvar_qsort(rows, 3, sizeof rows[0], mem_usage::compare);
  EXPECT_EQ(rows[0], &c);
  EXPECT_EQ(rows[1], &b);
  EXPECT_EQ(rows[2], &a);
}

TEST(MemStats, ReportListsSitesSmallestFirstThenTotal) {
  int big_block, small_block, gone_block;
  vec_prefix header{};
  header.register_overhead(&big_block, 400, 100, {"big.cc", "grow", 7});
  header.register_overhead(&small_block, 16, 4, {"small.cc", "push", 9});
  header.register_overhead(&gone_block, 32, 8, {"small.cc", "push", 9});
  // Releasing the third block leaves small.cc with 16 live bytes while its peak stays at 48.
  header.release_overhead(&gone_block, 32, 8);

  capture_stderr();
  dump_vec_loc_statistics();
  std::string out = captured_stderr();

  // Each position must come after the one before: header, smaller site, larger site, then the
  // total.
  size_t head = out.find("sizeof(T)");
  size_t small = out.find("small.cc:9 (push)");
  size_t big = out.find("big.cc:7 (grow)");
  size_t total = out.find("Total");
  ASSERT_NE(head, std::string::npos);
  ASSERT_NE(small, std::string::npos);
  ASSERT_NE(big, std::string::npos);
  ASSERT_NE(total, std::string::npos);
  EXPECT_LT(head, small);
  EXPECT_LT(small, big);
  EXPECT_LT(big, total);
  // small.cc: 16 live of a 48-byte peak over two blocks, 4 of 12 items.
  EXPECT_NE(
      out.find(
          "          4         16              48         2                4         12"),
      std::string::npos)
      << out;
  // Releasing both blocks leaves no live blocks recorded in the global vector descriptor once this
  // test ends.
  header.release_overhead(&big_block, 400, 100);
  header.release_overhead(&small_block, 16, 4);
}

TEST(MemStatsDeathTest, ReleasingAnUnknownBlockIsAnInternalError) {
  int block;
  vec_prefix header{};
  // The abort happens in a child process, and its stderr must contain this message.
  EXPECT_EXIT(header.release_overhead(&block, 8, 1), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
}

} // namespace

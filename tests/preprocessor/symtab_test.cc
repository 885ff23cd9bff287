// The identifier table: hashing, growth, tombstones, iteration and the
// statistics report (empty tables and equal lengths included).
#include "preprocessor/symtab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/alloc.h"
#include "tests/support/capture_output.h"

namespace {

hashnode make_node(ht *) {
  return static_cast<hashnode>(xcalloc(1, sizeof(ht_identifier)));
}

struct Table : testing::Test {
  ht *table = nullptr;
  std::vector<hashnode> made;
  void create(unsigned int order) {
    table = ht_create(order);
    table->make_node = make_node;
  }
  hashnode lookup(const std::string &s, ht_lookup_option opt = HT_ALLOC) {
    hashnode n = ht_lookup(table, reinterpret_cast<const unsigned char *>(s.data()),
                           s.size(), opt);
    if (n && opt == HT_ALLOC && std::find(made.begin(), made.end(), n) == made.end())
      made.push_back(n);
    return n;
  }
  void TearDown() override {
    for (hashnode n : made)
      free(n);
    ht_destroy(table);
  }
};

TEST(HtHash, Formula) {
  EXPECT_EQ(ht_calc_hash(reinterpret_cast<const unsigned char *>(""), 0), 0u);
  // Short, one word and more, and a length that leaves a partial word.
  for (std::string name : {"defined", "__STDC_VERSION__", "__builtin_va_arg_pack_len_",
                           "A_VERY_LONG_MACRO_NAME_OF_FORTY_ONE_BYTES"}) {
    unsigned int h = 0;
    for (unsigned char c : name)
      h = h * 67 + (c - 113);
    EXPECT_EQ(
        ht_calc_hash(reinterpret_cast<const unsigned char *>(name.data()), name.size()),
        h + name.size())
        << name;
  }
}

TEST_F(Table, EqualNamesAreOneNode) {
  create(4);
  hashnode a = lookup("alpha");
  EXPECT_EQ(lookup("alpha"), a);
  EXPECT_STREQ(reinterpret_cast<const char *>(a->chars), "alpha");
  EXPECT_EQ(lookup("beta", HT_NO_INSERT), nullptr);
  hashnode empty = lookup("");
  EXPECT_EQ(empty->hash, 0u);
  EXPECT_EQ(lookup(""), empty);
  // Names with NULs and prefixes of each other stay apart.
  EXPECT_NE(lookup(std::string("al\0pha", 6)), a);
  EXPECT_NE(lookup("alph"), a);
}

TEST_F(Table, DoublesAtThreeQuarters) {
  create(13);
  for (int i = 0; i < 6143; i++)
    lookup("n" + std::to_string(i));
  EXPECT_EQ(table->slot_count, 8192u);
  lookup("n6143");
  EXPECT_EQ(table->slot_count, 16384u);
  EXPECT_EQ(table->element_count, 6144u);
  for (int i = 0; i < 6144; i++)
    ASSERT_NE(lookup("n" + std::to_string(i), HT_NO_INSERT), nullptr) << i;
}

int purge_named(cpp_reader *, hashnode n, const void *data) {
  return strcmp(reinterpret_cast<const char *>(n->chars),
                static_cast<const char *>(data)) == 0;
}
int count_until(cpp_reader *, hashnode, const void *data) {
  int *left = static_cast<int *>(const_cast<void *>(data));
  return --*left > 0;
}

TEST_F(Table, PurgeForallAndTombstones) {
  create(3);
  lookup("x");
  lookup("y");
  lookup("z");
  ht_purge(table, purge_named, "y");
  EXPECT_EQ(lookup("y", HT_NO_INSERT), nullptr);
  EXPECT_NE(lookup("x", HT_NO_INSERT), nullptr);
  size_t tombstones = 0;
  for (unsigned int i = 0; i < table->slot_count; i++)
    tombstones += table->slots[i] == HT_TOMBSTONE;
  EXPECT_EQ(tombstones, 1u);
  // Inserting again reuses the tombstone on the name's own probe path.
  lookup("y");
  tombstones = 0;
  for (unsigned int i = 0; i < table->slot_count; i++)
    tombstones += table->slots[i] == HT_TOMBSTONE;
  EXPECT_EQ(tombstones, 0u);

  int left = 2;
  ht_forall(table, count_until, &left);
  EXPECT_EQ(left, 0);
}

std::string statistics(ht *table) {
  capture_stderr();
  ht_dump_statistics(table);
  return captured_stderr();
}

TEST_F(Table, StatisticsOfEmptyAndUniformTables) {
  create(6);
  std::string empty = statistics(table);
  EXPECT_NE(empty.find("\nString pool\nentries:                        0\n"),
            std::string::npos)
      << empty;
  EXPECT_NE(empty.find("avg. entry:                     0.00 bytes (+/- 0.00)\n"),
            std::string::npos)
      << empty;
  for (const char *n : {"aaa", "bbb", "ccc"})
    lookup(n);
  std::string uniform = statistics(table);
  EXPECT_NE(uniform.find("avg. entry:                     3.00 bytes (+/- 0.00)\n"),
            std::string::npos)
      << uniform;
  EXPECT_NE(uniform.find("identifiers:                    3 (100.00%)\n"),
            std::string::npos);
  EXPECT_NE(uniform.find("table size:                     512 \n"), std::string::npos);
  EXPECT_NE(uniform.find("longest entry:                  3\n"), std::string::npos);
  lookup("a");
  std::string mixed = statistics(table);
  // Lengths 3,3,3,1: mean 2.5, deviation sqrt(0.75).
  EXPECT_NE(mixed.find("2.50 bytes (+/- 0.87)"), std::string::npos) << mixed;
}

} // namespace

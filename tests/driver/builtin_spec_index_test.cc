// The tables the build makes of the built-in spec texts against what the
// driver's own readers find in the same texts: a table that drifts from
// the reader would change commands only on the lines that reach the entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "driver/builtin_spec_index.h"
#include "driver/builtin_specs.h"
#include "driver/spec_conditionals.h"

namespace {

struct Body {
  bool known = false;
  const char *end = nullptr;
  bool substitutes = false;
  bool operator==(const Body &o) const {
    return known == o.known && end == o.end && substitutes == o.substitutes;
  }
};

Body indexed(const char *p) {
  Body b;
  b.known = builtin_body_end(p, &b.end, &b.substitutes);
  return b;
}

Body scanned(const char *p) {
  Body b;
  b.known = scan_body_end(p, &b.end, &b.substitutes);
  return b;
}

std::string where(unsigned offset) {
  return std::to_string(offset) + ": " +
         std::string(builtin_spec_text + offset).substr(0, 40);
}

// Every body start (a position after ':'), asked in text order and in a
// shuffled order: the look-up starts from the last one found.
TEST(BuiltinSpecIndex, BodyEndsAreThoseTheScanFinds) {
  std::vector<unsigned> starts;
  for (unsigned i = 0; i < builtin_spec_text_size; i++)
    if (builtin_spec_text[i] == ':')
      starts.push_back(i + 1);
  ASSERT_FALSE(starts.empty());
  std::vector<unsigned> shuffled = starts;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(17));
  for (const std::vector<unsigned> *order : {&starts, &shuffled, &starts})
    for (unsigned offset : *order) {
      const char *p = builtin_spec_text + offset;
      Body scan = scanned(p);
      // A body that runs into the end of its text is left to the scan.
      Body index = indexed(p);
      if (scan.known)
        EXPECT_EQ(index, scan) << where(offset);
      else
        EXPECT_FALSE(index.known) << where(offset);
    }
}

TEST(BuiltinSpecIndex, OnlyBodyStartsAreIndexed) {
  for (unsigned i = 0; i < builtin_spec_text_size; i++)
    if (i == 0 || builtin_spec_text[i - 1] != ':')
      EXPECT_FALSE(indexed(builtin_spec_text + i).known) << where(i);
  // A copy of a built-in text is not the text.
  std::string copy(builtin_spec_text + builtin_texts[0].start);
  EXPECT_FALSE(in_builtin_spec_text(copy.c_str()));
  EXPECT_EQ(builtin_text_at(copy.c_str()), nullptr);
}

struct Atom {
  std::string name;
  bool starred;
  bool operator==(const Atom &o) const { return name == o.name && starred == o.starred; }
};

void collect(const char *name, size_t length, bool starred, void *data) {
  static_cast<std::vector<Atom> *>(data)->push_back({std::string(name, length), starred});
}

// The switch atoms recorded for each text, and where each text starts.
TEST(BuiltinSpecIndex, SwitchAtomsAreThoseValidationReads) {
  for (int t = 0; t < n_builtin_texts; t++) {
    const builtin_text_info &info = builtin_texts[t];
    const char *text = builtin_spec_text + info.start;
    EXPECT_EQ(builtin_text_at(text), &info);
    if (text[0] != '\0')
      EXPECT_EQ(builtin_text_at(text + 1), nullptr);
    std::vector<Atom> read;
    switch_atom_visitor visitor = {collect, &read};
    for_each_switch_atom(text, visitor);
    std::vector<Atom> recorded;
    for (unsigned i = 0; i < info.n_atoms; i++) {
      const builtin_switch_atom &a = builtin_switch_atoms[info.first_atom + i];
      recorded.push_back({std::string(a.name, a.length), a.starred});
    }
    EXPECT_EQ(read.size(), recorded.size()) << where(info.start);
    EXPECT_TRUE(read == recorded) << where(info.start);
  }
}

} // namespace

// The fall-through comment forms by -Wimplicit-fallthrough= level.
#include <gtest/gtest.h>

#include <cstring>

#include "preprocessor/fallthrough_comment.h"

namespace {

// Adapts a C string to the byte pointer and length that fallthrough_comment_p takes, so each case
// can be written as a plain literal.
bool counts(const char *text, int level) {
  return fallthrough_comment_p(reinterpret_cast<const unsigned char *>(text),
                               strlen(text), level);
}

// Checks every case at all six levels, and a failure names the text and the level. In the table,
// level 0 and level 5 match no text, and level 1 matches every text, the empty one too. Levels 2
// to 4 accept fewer forms at each step: " FallThrough " passes at 2 but not at 3.
TEST(FallthroughComment, ByLevel) {
  struct Case {
    const char *text; // between the comment's delimiters
    // Indexed by level, so at[level] is the expected answer; the 0 and 1 written below compare as
    // false and true.
    bool at[6];       // levels 0 to 5
  };
  // clang-format off
  const Case cases[] = {
      {" FALLTHRU ",                     {0, 1, 1, 1, 1, 0}},
      {" FALLTHROUGH",                   {0, 1, 1, 1, 1, 0}},
      {" Falls through.",                {0, 1, 1, 1, 0, 0}},
      {" else fall through - see above ", {0, 1, 1, 1, 0, 0}},
      {" intentionally fall-through",    {0, 1, 1, 1, 0, 0}},
      {" FallThrough ",                  {0, 1, 1, 0, 0, 0}},
      {" Fall-Through ",                 {0, 1, 1, 1, 0, 0}},
      {" fall thru here ",               {0, 1, 1, 0, 0, 0}},
      {" we fall-thru here ",            {0, 1, 1, 0, 0, 0}},
      {"@fallthrough@",                  {0, 1, 1, 1, 1, 0}},
      {"-fallthrough",                   {0, 1, 1, 1, 1, 0}},
      {"lint -fallthrough \t",           {0, 1, 1, 1, 1, 0}},
      {"lint -fallthrough x",            {0, 1, 1, 0, 0, 0}},
      {" ELSE, FALLS THRU!",             {0, 1, 1, 1, 0, 0}},
      {" else FALL THRU",                {0, 1, 1, 0, 0, 0}},
      {" ELSE fall thru",                {0, 1, 1, 0, 0, 0}},
      {" Intentionally fall through",    {0, 1, 1, 1, 0, 0}},
      // The remark after "-" runs to the comment's end, over lines too.
      {" fall through -\n more",         {0, 1, 1, 1, 0, 0}},
      {" nothing to see",                {0, 1, 0, 0, 0, 0}},
      {"fallthru",                       {0, 1, 1, 1, 0, 0}},
      {"",                               {0, 1, 0, 0, 0, 0}},
  };
  // clang-format on
  for (const Case &c : cases)
    for (int level = 0; level <= 5; level++)
      EXPECT_EQ(counts(c.text, level), c.at[level])
          << '"' << c.text << "\" level " << level;
}

} // namespace

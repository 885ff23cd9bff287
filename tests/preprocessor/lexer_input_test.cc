// Logical lines, line notes, memory blocks and token runs. Texts are pushed
// in allocations of exactly their length plus the newline, so that any scan
// past a buffer's end fails under AddressSanitizer.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/token_run.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/stale_read.h"

namespace {

// Diagnostics land in a global because the callback is a plain function with no pointer back to
// the fixture.
std::vector<std::string> messages;
// Formats every diagnostic, whatever its level, into a 1024-byte buffer (longer texts are cut) and
// records it; returning true tells the reader it was handled.
bool record_message(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason,
                    rich_location *, const char *msgid, va_list *ap) {
  char buf[1024];
  vsnprintf(buf, sizeof buf, msgid, *ap);
  messages.push_back(buf);
  return true;
}

struct LexerInput : testing::Test {
  one_file_line_table table{"t.c", 0, 80};
  cpp_reader *pfile = nullptr;
  // The reader's buffers point into these copies, so they must outlive every reader; they go only
  // when the fixture object is destroyed, after the last TearDown.
  std::vector<std::unique_ptr<unsigned char[]>> texts;

  void SetUp() override {
    messages.clear();
    // Each test gets a fresh reader over the fixture's one-file table (t.c, no range bits, 80
    // columns), and SetUp clears messages so a test sees only its own diagnostics.
    pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
    pfile->cb.diagnostic = record_message;
  }
  // Tests reset the reader mid-test by calling TearDown then SetUp; each reader is destroyed
  // exactly once because the framework's own TearDown destroys the last one.
  void TearDown() override { cpp_destroy(pfile); }

  // The copy is one byte longer than the text and ends in '\n', but the length passed excludes it:
  // "a\\" becomes the three bytes a, backslash, newline with length 2.
  void push(const std::string &text, bool pre_cleaned = false) {
    texts.emplace_back(new unsigned char[text.size() + 1]);
    unsigned char *copy = texts.back().get();
    memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\n';
    cpp_buffer *b = cpp_push_buffer(pfile, copy, text.size(), pre_cleaned);
    // The bottom buffer stays when its text ends.
    (void)b;
  }
  // Every logical line, its notes handled as a lexer passing them would.
  std::vector<std::string> lines(bool in_comment = false) {
    std::vector<std::string> out;
    // Each call cleans one logical line in place; the line runs from cur to the first newline
    // found within rlimit inclusive.
    while (_cpp_get_fresh_line(pfile)) {
      cpp_buffer *b = pfile->buffer;
      const unsigned char *start = b->cur;
      const unsigned char *end = static_cast<const unsigned char *>(
          memchr(start, '\n', static_cast<size_t>(b->rlimit + 1 - start)));
      out.emplace_back(reinterpret_cast<const char *>(start), end - start);
      // Moving cur to the newline before processing notes makes every note on the line count as
      // passed, so each note's diagnostic fires exactly once.
      b->cur = end;
      _cpp_process_line_notes(pfile, in_comment);
      // Marking the line consumed lets the next _cpp_get_fresh_line move to the next line instead
      // of returning this one again.
      b->line_consumed = true;
    }
    return out;
  }
};

using Lines = std::vector<std::string>;

TEST_F(LexerInput, LogicalLines) {
  struct Case {
    const char *text;
    Lines want;
    const char *message; // the one message, or null
  };
  // clang-format off
  const Case cases[] = {
      {"a \\\nb\n", {"a b"}, nullptr},
      {"a\\ \nb\n", {"ab"}, "backslash and newline separated by space"},
      {"a\\\t\f\v\nb\\\n\\\nc\n", {"abc"}, "backslash and newline separated by space"},
      {"a\r\nb\rc\n", {"a", "b", "c"}, nullptr},
      {"a\\\r\nb\r\n", {"ab"}, nullptr},
      {"\\\n\\\n", {""}, "backslash-newline at end of file"},
      {"a\\\n", {"a"}, "backslash-newline at end of file"},
      {"a\\", {"a\\"}, nullptr},
      // A last line without its newline: the backslash-newline is not at
      // the end of the file.
      {"a\\\nb", {"ab"}, nullptr},
      {"a\\\nb\\\n", {"ab"}, "backslash-newline at end of file"},
      {"x \\ y\nz", {"x \\ y", "z"}, nullptr},
      {"", {}, nullptr},
      {"\n\n", {"", ""}, nullptr},
  };
  // clang-format on
  for (const Case &c : cases) {
    // The fixture's own reader is dropped on the first case, so each case's messages come from its
    // text alone.
    TearDown();
    SetUp();
    push(c.text);
    EXPECT_EQ(lines(), c.want) << c.text;
    std::vector<std::string> want_messages;
    if (c.message)
      want_messages.push_back(c.message);
    EXPECT_EQ(messages, want_messages) << c.text;
  }
}

// In a comment, blanks between backslash and newline still splice the lines but raise no warning.
TEST_F(LexerInput, BlankBackslashNoteIsSilentInComments) {
  push("a\\ \nb\n");
  EXPECT_EQ(lines(true), Lines{"ab"});
  EXPECT_TRUE(messages.empty());
}

TEST_F(LexerInput, TrigraphAtLineStart) {
  push("?\?=define X\n");
  EXPECT_EQ(lines(), Lines{"?\?=define X"});
  EXPECT_EQ(messages,
            std::vector<std::string>{"trigraph ?\?= ignored, use -trigraphs to enable"});

  TearDown();
  SetUp();
  pfile->opts.trigraph_seqs = true;
  push("?\?=define X\n");
  EXPECT_EQ(lines(), Lines{"#define X"});
  EXPECT_EQ(messages, std::vector<std::string>{"trigraph ?\?= converted to #"});
}

TEST_F(LexerInput, TrigraphsReplacedAfterCompaction) {
  pfile->opts.trigraph_seqs = true;
  push("a\\\n?\?(?\?)?\?<?\?>?\?'?\?!?\?-?\?\?=\n");
  EXPECT_EQ(lines(), Lines{"a[]{}^|~?#"});
  EXPECT_EQ(messages.size(), 8u);
}

TEST_F(LexerInput, TrigraphBackslashNewline) {
  pfile->opts.trigraph_seqs = true;
  push("a?\?/\nb\n");
  ASSERT_TRUE(_cpp_get_fresh_line(pfile));
  cpp_buffer *b = pfile->buffer;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(b->cur), 3), "ab\n");
  ASSERT_EQ(b->notes_used, 3u);
  EXPECT_EQ(b->notes[0].type, '/');
  EXPECT_EQ(b->notes[1].type, '\\');
  EXPECT_EQ(b->notes[0].pos, b->notes[1].pos);
  EXPECT_EQ(b->notes[2].type, '\n');
}

// Inside a comment only a "?\?/" that makes a backslash-newline is reported.
TEST_F(LexerInput, TrigraphsInComments) {
  push("?\?= ?\?/  \nx\n");
  EXPECT_EQ(lines(true), (Lines{"?\?= ?\?/  ", "x"}));
  EXPECT_EQ(messages,
            std::vector<std::string>{"trigraph ?\?/ ignored, use -trigraphs to enable"});

  TearDown();
  SetUp();
  pfile->opts.trigraph_seqs = true;
  push("?\?= ?\?/\nx\n");
  EXPECT_EQ(lines(true), Lines{"# x"});
  EXPECT_EQ(messages, std::vector<std::string>{"trigraph ?\?/ converted to \\"});
}

TEST_F(LexerInput, NoTrigraphWarningsAtLevelZero) {
  // At warning level zero even ignored trigraphs are not reported.
  pfile->opts.trigraph_warning = 0;
  push("?\?=\n");
  EXPECT_EQ(lines(), Lines{"?\?="});
  EXPECT_TRUE(messages.empty());
}

// Every length around the 16-byte scan width, with the interesting byte at
// every place, in allocations without padding.
TEST_F(LexerInput, ScanStaysInsideTheBuffer) {
  // at == len leaves the text all 'a'; that is 4 × (1+2+…+40) = 3280 reader resets. The length
  // check is secondary: the real check is that no scan reads past the unpadded allocation.
  for (size_t len = 0; len < 40; len++) {
    for (size_t at = 0; at <= len; at++) {
      for (char c : {'x', '\\', '?', '\r'}) {
        std::string text(len, 'a');
        if (at < len)
          text[at] = c;
        TearDown();
        SetUp();
        push(text);
        Lines got = lines();
        std::string joined;
        for (const std::string &l : got)
          joined += l;
        EXPECT_LE(joined.size(), text.size()) << len << " " << at;
      }
    }
  }
}

TEST_F(LexerInput, PreCleanedBuffersKeepTheirText) {
  push("a\\\n?\?=\r\n", true);
  EXPECT_EQ(lines(), (Lines{"a\\", "?\?="}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(LexerInput, BlockReuseWindow) {
  _cpp_buff *b8000 = _cpp_get_buff(pfile, 8000);
  _cpp_release_buff(pfile, b8000);
  // A released 8000-byte block is handed back for a 100-byte request.
  EXPECT_EQ(_cpp_get_buff(pfile, 100), b8000);

  _cpp_buff *b9000 = _cpp_get_buff(pfile, 9000);
  _cpp_release_buff(pfile, b9000);
  _cpp_buff *fresh = _cpp_get_buff(pfile, 100);
  // A released 9000-byte block is not reused for 100 bytes, so a new 8000-byte block is made and
  // the 9000 block stays at the head of the free list.
  EXPECT_NE(fresh, b9000);
  EXPECT_EQ(fresh->limit - fresh->base, 8000);
  EXPECT_EQ(pfile->free_buffs, b9000);
  // b8000 was taken back out of the pool and fresh never entered it, so both are freed directly;
  // b9000 is left for cpp_destroy.
  _cpp_free_buff(b8000);
  _cpp_free_buff(fresh);
}

// A released block's usable bytes are nobody's until it is taken again:
// a stale read into any block of a released chain is reported, while the
// headers stay readable for the free list's walk.
TEST_F(LexerInput, StaleReadsOfReleasedBlocksAreReported) {
  SKIP_UNLESS_POOLS_POISONED();
  _cpp_buff *first = _cpp_get_buff(pfile, 8000);
  _cpp_buff *second = _cpp_get_buff(pfile, 20000);
  // Linking the blocks by hand makes one release hand both to the free list.
  first->next = second;
  memset(first->base, 1, 8000);
  _cpp_release_buff(pfile, first);
  EXPECT_DEATH(stale_read(first->base), "use-after-poison");
  EXPECT_DEATH(stale_read(first->limit - 1), "use-after-poison");
  EXPECT_DEATH(stale_read(second->base + 100), "use-after-poison");
  EXPECT_EQ(pfile->free_buffs, first);

  _cpp_buff *again = _cpp_get_buff(pfile, 20000);
  // Taking the second block back unpoisons only it; the first stays poisoned in the list.
  ASSERT_EQ(again, second);
  memset(again->base, 2, static_cast<size_t>(again->limit - again->base));
  EXPECT_DEATH(stale_read(first->base + 10), "use-after-poison");
  _cpp_free_buff(again);
}

TEST_F(LexerInput, ExtendKeepsDataBuiltInPlace) {
  _cpp_buff *chain = _cpp_get_buff(pfile, 10);
  // Three bytes are placed at the very end so extending must carry them to the new block.
  chain->cur = chain->limit - 3;
  memcpy(chain->cur, "xyz", 3);
  _cpp_buff *old = chain;
  _cpp_extend_buff(pfile, &chain, 100);
  // The new block goes at the head of the chain, with the old one linked after it.
  EXPECT_EQ(chain->next, old);
  EXPECT_EQ(memcmp(chain->base, "xyz", 3), 0);
  EXPECT_GE(BUFF_ROOM(chain), 106u);
  _cpp_free_buff(chain);
}

TEST_F(LexerInput, LiteralAccumulatorSpansBlocks) {
  lit_accum acc;
  std::string big(9000, 'q');
  acc.append(pfile, reinterpret_cast<const unsigned char *>("R\"("), 3);
  // 9000 bytes do not fit in one 8000-byte block, so the accumulator spans blocks; the literal
  // must still come out contiguous: 3 + 9000 + 2 = 9005 characters plus a NUL.
  acc.append(pfile, reinterpret_cast<const unsigned char *>(big.data()), big.size());
  cpp_token tok{};
  acc.create_literal2(pfile, &tok, reinterpret_cast<const unsigned char *>(")\""), 2,
                      nullptr, 0, CPP_STRING);
  EXPECT_EQ(tok.type, CPP_STRING);
  EXPECT_EQ(
      std::string(reinterpret_cast<const char *>(tok.val.str.text), tok.val.str.len),
      "R\"(" + big + ")\"");
  EXPECT_EQ(tok.val.str.text[tok.val.str.len], '\0');
  _cpp_buff *chain = acc.first;
  // The accumulator's chain goes back to the pool, so cpp_destroy frees it.
  _cpp_release_buff(pfile, chain);
}

TEST_F(LexerInput, TempTokenKeepsLookAheadOrder) {
  // cur_token is the run's last slot with two look-aheads pending: 100 in that slot and 200 in the
  // next run's first slot.
  cpp_token *last = pfile->base_run.limit - 1;
  last[-1].src_loc = 7;
  last->src_loc = 100; // look-ahead 1
  tokenrun *next = next_tokenrun(&pfile->base_run);
  next->base[0].src_loc = 200; // look-ahead 2
  pfile->cur_token = last;
  pfile->lookaheads = 2;
  // The temp token takes cur_token's slot, shifting each look-ahead one slot on (100 to
  // next->base[0], 200 to base[1]) and copying its location from the token before it (7).
  cpp_token *t = _cpp_temp_token(pfile);
  EXPECT_EQ(t, last);
  EXPECT_EQ(t->src_loc, 7u);
  EXPECT_EQ(next->base[0].src_loc, 100u);
  EXPECT_EQ(next->base[1].src_loc, 200u);
}

TEST_F(LexerInput, TempTokenAtTheFirstSlot) {
  // With no token before the first slot, the temp token's location is 0.
  cpp_token *t = _cpp_temp_token(pfile);
  EXPECT_EQ(t, pfile->base_run.base);
  EXPECT_EQ(t->src_loc, 0u);
}

} // namespace

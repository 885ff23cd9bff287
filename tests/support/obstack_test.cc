// Object stacks: a randomised model check, set-up defaults, a first chunk
// taken at first use, the growth rule, empty objects, freeing and the
// failure paths.
#include "support/obstack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/alloc.h"
#include "support/memory_block_pool.h"

namespace {

// Chunk functions that log every request and keep the set of live chunks,
// so a test sees which chunks the obstack holds, frees or leaks. Chunks are
// 64-byte aligned, which makes the header padding predictable.
struct chunk_log {
  std::vector<size_t> requests;
  std::map<void *, size_t> live;
  int fail_at = 0; // 1-based request number that answers null; 0 never
  bool bad_free = false;
};

void *logged_alloc(void *arg, size_t size) {
  auto *log = static_cast<chunk_log *>(arg);
  log->requests.push_back(size);
  if (log->fail_at == static_cast<int>(log->requests.size()))
    return nullptr;
  void *block = nullptr;
  if (posix_memalign(&block, 64, size) != 0)
    return nullptr;
  log->live[block] = size;
  return block;
}

void logged_free(void *arg, void *block) {
  auto *log = static_cast<chunk_log *>(arg);
  if (log->live.erase(block) == 0)
    log->bad_free = true;
  free(block);
}

void begin_logged(obstack *h, chunk_log *log, size_t size, size_t alignment) {
  obstack_specify_allocation_with_arg(h, size, alignment, logged_alloc, logged_free, log);
}

// The chunks reachable from the obstack, newest first.
std::vector<void *> chain(const obstack *h) {
  std::vector<void *> chunks;
  for (obstack_block *b = h->chunk; b != nullptr; b = b->prev)
    chunks.push_back(b);
  return chunks;
}

// --- randomised model check ------------------------------------------------

// The lazy sources take no chunk at set-up: the first object that needs
// room takes it.
enum class chunk_source { logged, heap, pool, lazy_heap, lazy_pool };

struct model_config {
  const char *name;
  size_t chunk_size;
  size_t alignment;
  chunk_source source;
};

struct live_object {
  const char *at;
  std::string bytes;
};

// One obstack and what it must hold: the finished objects, oldest first, and
// the growing object.
struct modelled_obstack {
  obstack h;
  chunk_log log;
  std::vector<live_object> objects;
  std::string growing;
};

std::string random_bytes(std::mt19937 &rng, size_t n) {
  std::string s(n, '\0');
  for (char &c : s)
    c = static_cast<char>(rng());
  return s;
}

// Mostly short pieces, some longer than small chunks, a few that outgrow
// even the default chunk.
size_t random_length(std::mt19937 &rng) {
  unsigned pick = rng() % 100;
  if (pick < 70)
    return rng() % 24;
  if (pick < 95)
    return rng() % 400;
  return rng() % 9000;
}

void check_model(const modelled_obstack &m, const model_config &config) {
  const obstack *h = &m.h;
  ASSERT_EQ(obstack_object_size(h), m.growing.size());
  ASSERT_EQ(std::string(static_cast<char *>(obstack_base(h)), m.growing.size()),
            m.growing);
  ASSERT_LE(h->next_free, h->chunk_limit);
  size_t mask = config.alignment == 0 ? 7 : config.alignment - 1;
  for (size_t i = 0; i < m.objects.size(); i++) {
    const live_object &o = m.objects[i];
    ASSERT_EQ(std::string(o.at, o.bytes.size()), o.bytes) << "object " << i;
    // An empty object finished before a lazy obstack took a chunk is null.
    if (o.at == nullptr)
      ASSERT_TRUE(o.bytes.empty() && (config.source == chunk_source::lazy_heap ||
                                      config.source == chunk_source::lazy_pool))
          << "object " << i;
    else
      ASSERT_TRUE(quenn::_obstack_allocated_p(h, o.at)) << "object " << i;
    if (!o.bytes.empty())
      ASSERT_EQ(reinterpret_cast<uintptr_t>(o.at) & mask, 0u) << "object " << i;
  }
  if (config.source == chunk_source::logged) {
    ASSERT_FALSE(m.log.bad_free);
    std::vector<void *> chunks = chain(h);
    ASSERT_EQ(chunks.size(), m.log.live.size()) << "a chunk leaked or was lost";
    size_t used = 0;
    for (void *c : chunks) {
      ASSERT_EQ(m.log.live.count(c), 1u) << "a freed chunk is still in use";
      used += m.log.live.at(c);
    }
    ASSERT_EQ(obstack_memory_used(h), used);
  }
}

void finish_into_model(modelled_obstack &m, void *object) {
  m.objects.push_back({static_cast<const char *>(object), m.growing});
  m.growing.clear();
}

void random_step(modelled_obstack &m, std::mt19937 &rng) {
  obstack *h = &m.h;
  unsigned op = rng() % 20;
  size_t n = random_length(rng);
  std::string data = random_bytes(rng, n);
  switch (op) {
  case 0:
  case 1:
  case 2:
    obstack_grow(h, data.data(), n);
    m.growing += data;
    break;
  case 3:
    obstack_grow0(h, data.data(), n);
    m.growing += data + '\0';
    break;
  case 4:
  case 5:
    obstack_1grow(h, data.empty() ? 'x' : data[0]);
    m.growing += data.empty() ? 'x' : data[0];
    break;
  case 6: {
    obstack_blank(h, n);
    char *room = static_cast<char *>(obstack_next_free(h)) - n;
    memcpy(room, data.data(), n);
    m.growing += data;
    break;
  }
  case 7:
  case 8:
  case 9:
    finish_into_model(m, obstack_finish(h));
    break;
  case 10: {
    m.growing += data;
    void *object = obstack_alloc(h, n);
    memcpy(static_cast<char *>(object) + m.growing.size() - n, data.data(), n);
    finish_into_model(m, object);
    break;
  }
  case 11:
    m.growing += data;
    finish_into_model(m, obstack_copy(h, data.data(), n));
    break;
  case 12:
    m.growing += data + '\0';
    finish_into_model(m, obstack_copy0(h, data.data(), n));
    break;
  case 13:
    // Drop the growing object only.
    obstack_free(h, obstack_base(h));
    m.growing.clear();
    break;
  default:
    // Free back to a finished object, usually a recent one.
    if (m.objects.empty())
      break;
    size_t k = m.objects.size() - 1 - rng() % std::min<size_t>(m.objects.size(), 8);
    if (rng() % 8 == 0)
      k = rng() % m.objects.size();
    obstack_free(h, const_cast<char *>(m.objects[k].at));
    m.objects.resize(k);
    m.growing.clear();
    break;
  }
}

void begin_model(modelled_obstack &m, const model_config &config) {
  switch (config.source) {
  case chunk_source::logged:
    begin_logged(&m.h, &m.log, config.chunk_size, config.alignment);
    break;
  case chunk_source::heap:
    obstack_specify_allocation(&m.h, config.chunk_size, config.alignment, xmalloc, free);
    break;
  case chunk_source::pool:
    obstack_specify_allocation(&m.h, config.chunk_size, config.alignment,
                               mempool_obstack_chunk_alloc, mempool_obstack_chunk_free);
    break;
  case chunk_source::lazy_heap:
    obstack_specify_allocation_lazily(&m.h, config.chunk_size, config.alignment, xmalloc,
                                      free);
    break;
  case chunk_source::lazy_pool:
    obstack_specify_allocation_lazily(&m.h, config.chunk_size, config.alignment,
                                      mempool_obstack_chunk_alloc,
                                      mempool_obstack_chunk_free);
    break;
  }
}

class ObstackModel : public testing::TestWithParam<model_config> {};

// Two obstacks run side by side, so that chunks one of them releases (to
// the heap or the pool) are reused by the other while objects are live.
TEST_P(ObstackModel, FinishedObjectsNeverMoveOrChange) {
  const model_config &config = GetParam();
  for (unsigned seed = 1; seed <= 12; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    modelled_obstack stacks[2];
    for (modelled_obstack &m : stacks)
      begin_model(m, config);
    for (int step = 0; step < 1500; step++) {
      modelled_obstack &m = stacks[rng() % 2];
      random_step(m, rng);
      check_model(m, config);
      if (testing::Test::HasFatalFailure())
        return;
    }
    for (modelled_obstack &m : stacks) {
      obstack_free(&m.h, nullptr);
      EXPECT_TRUE(m.log.live.empty());
      EXPECT_FALSE(m.log.bad_free);
    }
  }
  memory_block_pool::trim(0);
}

INSTANTIATE_TEST_SUITE_P(
    Configs, ObstackModel,
    testing::Values(
        model_config{"defaults", 0, 0, chunk_source::logged},
        model_config{"tiny_chunks_byte_aligned", 32, 1, chunk_source::logged},
        model_config{"small_chunks_64_aligned", 200, 64, chunk_source::logged},
        model_config{"heap_chunks", 0, 0, chunk_source::heap},
        model_config{"pool_chunks", 65536, 0, chunk_source::pool},
        model_config{"pool_chunks_small", 4096, 16, chunk_source::pool},
        model_config{"lazy_heap_chunks", 0, 0, chunk_source::lazy_heap},
        model_config{"lazy_tiny_chunks_64_aligned", 4, 64, chunk_source::lazy_heap},
        model_config{"lazy_pool_chunks", 65536, 0, chunk_source::lazy_pool}),
    [](const testing::TestParamInfo<model_config> &info) {
      return std::string(info.param.name);
    });

// --- set-up -----------------------------------------------------------------

TEST(ObstackSetUp, ZeroMeansDefaultSizeAndAlignment) {
  struct {
    size_t size, alignment;
    size_t want_chunk_size, want_mask, want_request;
  } cases[] = {
      {0, 0, 4072, 7, 4072},
      {0, 16, 4072, 15, 4072},
      {1000, 1, 1000, 0, 1000},
      // Too small for the header and padding: the chunk is made to fit.
      {4, 64, 4, 63, sizeof(obstack_block) + 63},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " alignment " +
                 std::to_string(c.alignment));
    chunk_log log;
    obstack h;
    begin_logged(&h, &log, c.size, c.alignment);
    EXPECT_EQ(obstack_chunk_size(&h), c.want_chunk_size);
    EXPECT_EQ(h.alignment_mask, c.want_mask);
    ASSERT_EQ(log.requests, std::vector<size_t>{c.want_request});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(obstack_base(&h)) & c.want_mask, 0u);
    EXPECT_LE(h.next_free, h.chunk_limit);
    obstack_grow(&h, "abcdefghij", 10);
    EXPECT_EQ(memcmp(obstack_finish(&h), "abcdefghij", 10), 0);
    obstack_free(&h, nullptr);
    EXPECT_TRUE(log.live.empty());
  }
}

TEST(ObstackSetUp, InitUsesHeapChunksOfTheDefaultSize) {
  obstack h;
  obstack_init(&h);
  EXPECT_EQ(obstack_chunk_size(&h), 4072u);
  EXPECT_EQ(obstack_memory_used(&h), 4072u);
  EXPECT_EQ(h.alignment_mask, 7u);
  obstack_free(&h, nullptr);

  obstack_begin(&h, 300);
  EXPECT_EQ(obstack_memory_used(&h), 300u);
  obstack_free(&h, nullptr);
}

// Chunk functions without an argument, logging to one log at a time.
chunk_log *plain_log;
void *plain_logged_alloc(size_t size) { return logged_alloc(plain_log, size); }
void plain_logged_free(void *block) { logged_free(plain_log, block); }

// Set up lazily, an obstack takes no chunk until an object needs room; then
// it takes one of the chunk size, whatever first needed the room, and
// works on as if it had been set up with the chunk.
TEST(ObstackSetUp, LazilyTakesItsFirstChunkAtFirstUse) {
  struct {
    const char *what;
    size_t size, alignment;
    void (*first_use)(obstack *h);
    std::vector<size_t> want_requests;
  } cases[] = {
      {"grow", 0, 0, [](obstack *h) { obstack_grow(h, "abc", 3); }, {4072}},
      {"1grow", 0, 0, [](obstack *h) { obstack_1grow(h, 'a'); }, {4072}},
      {"alloc", 1000, 16, [](obstack *h) { obstack_alloc(h, 24); }, {1000}},
      {"copy0", 0, 0, [](obstack *h) { obstack_copy0(h, "", 0); }, {4072}},
      // Larger than the chunk size: the chunk is made to fit, as growth does.
      {"blank past the chunk size",
       64,
       0,
       [](obstack *h) { obstack_blank(h, 5000); },
       {5000 + 7 + 100}},
      {"empty grow", 0, 0, [](obstack *h) { obstack_grow(h, "", 0); }, {}},
      {"empty finish", 0, 0, [](obstack *h) { obstack_finish(h); }, {}},
      {"freeing all", 0, 0, [](obstack *h) { obstack_free(h, nullptr); }, {}},
      {"freeing the growing object",
       0,
       0,
       [](obstack *h) { obstack_free(h, obstack_base(h)); },
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    chunk_log log;
    plain_log = &log;
    obstack h;
    obstack_specify_allocation_lazily(&h, c.size, c.alignment, plain_logged_alloc,
                                      plain_logged_free);
    EXPECT_TRUE(log.requests.empty());
    EXPECT_EQ(obstack_memory_used(&h), 0u);
    EXPECT_EQ(obstack_object_size(&h), 0u);
    c.first_use(&h);
    EXPECT_EQ(log.requests, c.want_requests);
    EXPECT_EQ(obstack_memory_used(&h), log.live.empty() ? 0 : log.live.begin()->second);

    // From here on as any obstack: objects aligned, kept, freed back to.
    obstack_finish(&h);
    char *word = static_cast<char *>(obstack_copy0(&h, "word", 4));
    size_t mask = c.alignment == 0 ? 7 : c.alignment - 1;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(word) & mask, 0u);
    obstack_blank(&h, 9000);
    obstack_free(&h, word);
    EXPECT_STREQ(word, "word");
    EXPECT_EQ(log.live.size(), 1u);
    obstack_free(&h, nullptr);
    EXPECT_TRUE(log.live.empty());
    EXPECT_FALSE(log.bad_free);
  }
  plain_log = nullptr;
}

// --- growth -----------------------------------------------------------------

// Chunks from logged_alloc are 64-byte aligned, so the first object sits
// 16 bytes in for alignments up to 16 and 64 bytes in for 64.
TEST(ObstackGrowth, NewChunkSizeAndWhatHappensToTheOldChunk) {
  struct {
    size_t chunk_size, alignment;
    size_t finished;  // bytes finished as an object first
    size_t growing;   // bytes of the growing object before the overflow
    size_t extra;     // bytes that no longer fit
    size_t want_size; // second chunk request
    size_t want_live; // chunks held afterwards
  } cases[] = {
      // The object filled the whole chunk: an eighth and 100 more.
      {4072, 8, 0, 4056, 1, 507 + 4057 + 7 + 100, 1},
      {4072, 8, 0, 10, 5000, 1 + 5010 + 7 + 100, 1},
      {100000, 8, 0, 99984, 1, 12498 + 99985 + 7 + 100, 1},
      {4072, 64, 0, 4008, 1, 501 + 4009 + 63 + 100, 1},
      // A small new object takes the preferred size; the finished object
      // keeps the old chunk.
      {4072, 8, 4000, 0, 100, 4072, 2},
      {4072, 8, 4000, 40, 100, 4072, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("chunk " + std::to_string(c.chunk_size) + " growing " +
                 std::to_string(c.growing) + " extra " + std::to_string(c.extra));
    chunk_log log;
    obstack h;
    begin_logged(&h, &log, c.chunk_size, c.alignment);
    std::mt19937 rng(7);
    std::string finished = random_bytes(rng, c.finished);
    std::string growing = random_bytes(rng, c.growing);
    std::string extra = random_bytes(rng, c.extra);
    void *old = nullptr;
    if (c.finished != 0)
      old = obstack_copy(&h, finished.data(), finished.size());
    obstack_grow(&h, growing.data(), growing.size());
    ASSERT_EQ(log.requests.size(), 1u) << "the growing object should still fit";
    obstack_grow(&h, extra.data(), extra.size());
    ASSERT_EQ(log.requests.size(), 2u);
    EXPECT_EQ(log.requests[1], c.want_size);
    EXPECT_EQ(log.live.size(), c.want_live);
    EXPECT_EQ(chain(&h).size(), c.want_live);
    EXPECT_FALSE(log.bad_free);
    EXPECT_EQ(std::string(static_cast<char *>(obstack_base(&h)), obstack_object_size(&h)),
              growing + extra);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(obstack_base(&h)) & h.alignment_mask, 0u);
    if (old != nullptr)
      EXPECT_EQ(std::string(static_cast<char *>(old), finished.size()), finished);
    obstack_free(&h, nullptr);
    EXPECT_TRUE(log.live.empty());
  }
}

// --- empty objects ----------------------------------------------------------

TEST(ObstackEmptyObject, KeepsItsChunkWhenTheNextObjectMoves) {
  chunk_log log;
  obstack h;
  begin_logged(&h, &log, 4072, 0);
  void *start = obstack_base(&h);
  void *empty = obstack_finish(&h);
  EXPECT_EQ(empty, start);
  EXPECT_TRUE(quenn::_obstack_allocated_p(&h, empty));

  std::string big(5000, 'b');
  obstack_grow(&h, big.data(), big.size());
  EXPECT_EQ(log.live.size(), 2u) << "the chunk of the empty object was freed";
  obstack_free(&h, empty);
  EXPECT_EQ(log.live.size(), 1u);
  EXPECT_EQ(obstack_base(&h), empty);
  EXPECT_EQ(obstack_object_size(&h), 0u);
  obstack_free(&h, nullptr);
  EXPECT_FALSE(log.bad_free);
}

// Two empty objects share an address; freeing back to the second one must
// leave the chunk of the first in place for the next growth.
TEST(ObstackEmptyObject, SurvivesFreeingBackToItsChunk) {
  chunk_log log;
  obstack h;
  begin_logged(&h, &log, 4072, 0);
  void *first = obstack_finish(&h);
  void *second = obstack_finish(&h);
  ASSERT_EQ(first, second);
  std::string big(5000, 'b');
  obstack_copy(&h, big.data(), big.size());
  obstack_free(&h, second);
  EXPECT_EQ(log.live.size(), 1u);
  obstack_grow(&h, big.data(), big.size());
  EXPECT_EQ(log.live.size(), 2u) << "the chunk of the first empty object was freed";
  obstack_free(&h, first);
  EXPECT_EQ(obstack_base(&h), first);
  obstack_free(&h, nullptr);
  EXPECT_TRUE(log.live.empty());
  EXPECT_FALSE(log.bad_free);
}

// When rounding up would pass the end of the chunk, the next object starts
// at the chunk's (unaligned) end and moves out as soon as it grows.
TEST(ObstackEmptyObject, AtTheEndOfAFullChunk) {
  chunk_log log;
  obstack h;
  begin_logged(&h, &log, 4070, 8);
  std::string fill(obstack_room(&h) - 3, 'f');
  void *full = obstack_copy(&h, fill.data(), fill.size());
  EXPECT_EQ(obstack_room(&h), 0u);
  EXPECT_EQ(obstack_base(&h), h.chunk_limit);
  void *empty = obstack_finish(&h);
  EXPECT_EQ(empty, h.chunk_limit);
  EXPECT_TRUE(quenn::_obstack_allocated_p(&h, empty));
  void *moved = obstack_copy(&h, "next", 4);
  EXPECT_EQ(log.live.size(), 2u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) & 7, 0u);
  obstack_free(&h, empty);
  EXPECT_EQ(log.live.size(), 1u);
  EXPECT_EQ(std::string(static_cast<char *>(full), fill.size()), fill);
  obstack_free(&h, nullptr);
  EXPECT_FALSE(log.bad_free);
}

// --- freeing and queries ----------------------------------------------------

TEST(ObstackFree, BackToTheFirstObjectKeepsOnlyTheFirstChunk) {
  chunk_log log;
  obstack h;
  begin_logged(&h, &log, 256, 0);
  void *first_chunk = h.chunk;
  void *first = obstack_copy0(&h, "first", 5);
  for (int i = 0; i < 50; i++)
    obstack_alloc(&h, 100);
  ASSERT_GT(log.live.size(), 10u);
  obstack_free(&h, first);
  EXPECT_EQ(chain(&h), std::vector<void *>{first_chunk});
  EXPECT_EQ(log.live.size(), 1u);
  EXPECT_EQ(obstack_base(&h), first);
  EXPECT_EQ(obstack_memory_used(&h), 256u);
  // The space is reused from the first object's address on.
  EXPECT_EQ(obstack_copy0(&h, "again", 5), first);
  EXPECT_STREQ(static_cast<char *>(first), "again");
  obstack_free(&h, nullptr);
  EXPECT_FALSE(log.bad_free);
}

TEST(ObstackQueries, AllocatedPAndMemoryUsed) {
  chunk_log log;
  obstack h;
  begin_logged(&h, &log, 1000, 0);
  void *old = obstack_copy(&h, "old", 3);
  obstack_blank(&h, 2000);
  void *recent = obstack_finish(&h);
  ASSERT_EQ(log.live.size(), 2u);
  EXPECT_EQ(obstack_memory_used(&h), log.requests[0] + log.requests[1]);

  int local = 0;
  obstack_block *newest = h.chunk;
  struct {
    const char *what;
    const void *address;
    bool want;
  } cases[] = {
      {"object in an older chunk", old, true},
      {"object in the current chunk", recent, true},
      {"last byte of a chunk", newest->limit - 1, true},
      {"end of a chunk", newest->limit, true},
      {"chunk header", newest, false},
      {"stack variable", &local, false},
      {"null", nullptr, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(quenn::_obstack_allocated_p(&h, c.address), c.want) << c.what;

  obstack_free(&h, nullptr);
  EXPECT_FALSE(quenn::_obstack_allocated_p(&h, old));
  EXPECT_EQ(obstack_memory_used(&h), 0u);
  EXPECT_TRUE(log.live.empty());
}

TEST(ObstackFree, ExtraArgumentReachesBothChunkFunctions) {
  chunk_log log;
  obstack h;
  begin_logged(&h, &log, 64, 0);
  for (int i = 0; i < 20; i++)
    obstack_alloc(&h, 40);
  EXPECT_EQ(log.requests.size(), log.live.size());
  EXPECT_GT(log.live.size(), 1u);
  obstack_free(&h, nullptr);
  EXPECT_TRUE(log.live.empty());
  EXPECT_FALSE(log.bad_free);
}

// --- failures ---------------------------------------------------------------

TEST(ObstackDeathTest, SizeOverflowGoesToTheFailureHandler) {
  // With a 10-byte object and 8-byte alignment: the object plus the request
  // overflows; adding the alignment overflows; adding the headroom overflows.
  const size_t requests[] = {SIZE_MAX - 5, SIZE_MAX - 12, SIZE_MAX - 100};
  for (size_t n : requests) {
    SCOPED_TRACE(std::to_string(n));
    EXPECT_EXIT(
        {
          obstack h;
          obstack_init(&h);
          obstack_grow(&h, "0123456789", 10);
          obstack_blank(&h, n);
        },
        testing::ExitedWithCode(1), "(^|\n)memory exhausted\n$");
  }
}

TEST(ObstackDeathTest, FailedChunkGoesToTheFailureHandler) {
  for (int fail_at : {1, 2}) {
    SCOPED_TRACE("request " + std::to_string(fail_at));
    EXPECT_EXIT(
        {
          chunk_log log;
          log.fail_at = fail_at;
          obstack h;
          begin_logged(&h, &log, 100, 0);
          obstack_blank(&h, 200);
        },
        testing::ExitedWithCode(1), "(^|\n)memory exhausted\n$");
  }
}

void custom_handler() {
  fputs("custom handler\n", stderr);
  exit(3);
}

TEST(ObstackDeathTest, ReplacedFailureHandlerIsCalled) {
  EXPECT_EXIT(
      {
        quenn::obstack_alloc_failed_handler = custom_handler;
        obstack h;
        obstack_init(&h);
        obstack_blank(&h, SIZE_MAX);
      },
      testing::ExitedWithCode(3), "custom handler");
}

TEST(ObstackDeathTest, FreeingAForeignAddressAborts) {
  EXPECT_EXIT(
      {
        obstack h;
        obstack_init(&h);
        obstack_copy(&h, "x", 1);
        int local = 0;
        obstack_free(&h, &local);
      },
      testing::KilledBySignal(SIGABRT), "");
}

} // namespace

// Token runs and temporary token slots.
#include "preprocessor/token_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "support/alloc.h"
#include "support/region_arena.h"

void _cpp_init_tokenrun(tokenrun *run, unsigned int count) {
  run->base = static_cast<cpp_token *>(xcalloc(count, sizeof(cpp_token)));
  run->limit = run->base + count;
  run->next = nullptr;
  // A chain of its own on the heap until the owner gives it an arena.
  run->arena = nullptr;
  run->index = 0;
}

tokenrun *next_tokenrun(tokenrun *run) {
  if (!run->next) {
    const unsigned int count = 250;
    const unsigned int index = run->index + 1;
    tokenrun *fresh;
    if (run->arena && index >= TOKENRUN_HEAP_RUNS) {
      // One long line takes its runs by the thousand: from bulk memory
      // that costs few page faults, record and tokens together. Every slot
      // is written before it is read, so none is cleared.
      fresh = static_cast<tokenrun *>(
          region_alloc(run->arena, sizeof(tokenrun) + count * sizeof(cpp_token)));
      fresh->base = reinterpret_cast<cpp_token *>(fresh + 1);
      fresh->limit = fresh->base + count;
      fresh->next = nullptr;
    } else {
      fresh = static_cast<tokenrun *>(xcalloc(1, sizeof(tokenrun)));
      _cpp_init_tokenrun(fresh, count);
    }
    fresh->prev = run;
    fresh->arena = run->arena;
    fresh->index = index;
    run->next = fresh;
  }
  return run->next;
}

void _cpp_free_tokenruns(tokenrun *base) {
  tokenrun *run = base->next;
  while (run && !(run->arena && run->index >= TOKENRUN_HEAP_RUNS)) {
    tokenrun *next = run->next;
    free(run->base);
    free(run);
    run = next;
  }
  if (base->arena)
    region_arena_release(base->arena);
  free(base->base);
  base->base = base->limit = nullptr;
  base->next = nullptr;
}

cpp_token *_cpp_temp_token(cpp_reader *pfile) {
  tokenrun *run = pfile->cur_run;
  cpp_token *slot = pfile->cur_token;
  // The slot before may lie in the previous run, or nowhere at the very
  // first slot.
  location_t loc = 0;
  if (slot != run->base)
    loc = slot[-1].src_loc;
  else if (run->prev)
    loc = run->prev->limit[-1].src_loc;

  size_t room = static_cast<size_t>(run->limit - slot);
  size_t la = pfile->lookaheads;
  if (la) {
    if (room <= la) {
      tokenrun *next = next_tokenrun(run);
      if (room < la)
        memmove(next->base + 1, next->base, (la - room) * sizeof(cpp_token));
      next->base[0] = run->limit[-1];
    }
    if (room > 1)
      memmove(slot + 1, slot, std::min(la, room - 1) * sizeof(cpp_token));
  }
  if (room == 0) {
    pfile->cur_run = next_tokenrun(run);
    slot = pfile->cur_run->base;
  }
  pfile->cur_token = slot + 1;
  slot->src_loc = loc;
  return slot;
}

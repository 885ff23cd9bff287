// Token runs and temporary token slots.
#include "preprocessor/token_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "support/alloc.h"

void _cpp_init_tokenrun(tokenrun *run, unsigned int count) {
  run->base = static_cast<cpp_token *>(xcalloc(count, sizeof(cpp_token)));
  run->limit = run->base + count;
  run->next = nullptr;
}

tokenrun *next_tokenrun(tokenrun *run) {
  if (!run->next) {
    tokenrun *fresh = static_cast<tokenrun *>(xcalloc(1, sizeof(tokenrun)));
    fresh->prev = run;
    _cpp_init_tokenrun(fresh, 250);
    run->next = fresh;
  }
  return run->next;
}

void _cpp_free_tokenruns(tokenrun *base) {
  tokenrun *run = base->next;
  // Runs reused round and round lead back to the base run.
  while (run && run != base) {
    tokenrun *next = run->next;
    free(run->base);
    free(run);
    run = next;
  }
  free(base->base);
  base->base = base->limit = nullptr;
  base->next = nullptr;
}

namespace {

// Runs a long line fills before it goes round them again: the tokens of
// the last (MIN_RING_RUNS - 1) runs are never written over.
const unsigned int MIN_RING_RUNS = 4;

// Whether nothing but the lexer's caller may hold the current line's
// tokens, which then stay intact for a few hundred tokens more.
bool tokens_free(const cpp_reader *pfile) {
  return !pfile->line_tokens_held && !pfile->keep_tokens && !pfile->state.in_directive &&
         !pfile->state.in_deferred_pragma && !pfile->state.parsing_args &&
         pfile->context == &pfile->base_context;
}

unsigned int runs_up_to(const cpp_reader *pfile, const tokenrun *last) {
  unsigned int n = 1;
  for (const tokenrun *run = &pfile->base_run; run != last; run = run->next)
    n++;
  return n;
}

} // namespace

void _cpp_restart_tokenruns(cpp_reader *pfile) {
  pfile->cur_run = &pfile->base_run;
  pfile->cur_token = pfile->base_run.base;
  pfile->line_tokens_held = false;
  // A ring closed on the line before is opened again: the run it led back
  // from goes on to fresh ones.
  if (tokenrun *last = pfile->base_run.prev) {
    last->next = nullptr;
    pfile->base_run.prev = nullptr;
  }
}

tokenrun *_cpp_next_lexer_run(cpp_reader *pfile) {
  tokenrun *run = pfile->cur_run;
  // Tokens pushed back lie in the run that follows.
  if (pfile->lookaheads)
    return next_tokenrun(run);
  const bool ring = pfile->base_run.prev != nullptr;
  if (tokens_free(pfile)) {
    if (!run->next && runs_up_to(pfile, run) >= MIN_RING_RUNS) {
      run->next = &pfile->base_run;
      pfile->base_run.prev = run;
    }
  } else if (ring && run->next) {
    // The runs ahead hold this line's earlier tokens: a fresh run goes
    // between.
    tokenrun *fresh = static_cast<tokenrun *>(xcalloc(1, sizeof(tokenrun)));
    _cpp_init_tokenrun(fresh, 250);
    fresh->prev = run;
    fresh->next = run->next;
    run->next->prev = fresh;
    run->next = fresh;
  }
  return next_tokenrun(run);
}

cpp_token *_cpp_temp_token(cpp_reader *pfile) {
  pfile->line_tokens_held = true;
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
    pfile->cur_run = _cpp_next_lexer_run(pfile);
    slot = pfile->cur_run->base;
  }
  pfile->cur_token = slot + 1;
  slot->src_loc = loc;
  return slot;
}

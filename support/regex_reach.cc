// The reach pass: the program run as a set of threads over the subject, a
// byte at a time, to find where the leftmost-longest match begins and ends
// in time linear in the subject. It keeps no registers: the backtracking
// matcher fills them afterwards, knowing where the match lies.
//
// A thread is a consuming instruction (with its place in a literal, or its
// count in a repeat) and the position its match began at. Lists are kept in
// the order of their start positions, and an instruction reached twice at
// the same position keeps its earlier start: what can follow it does not
// depend on where the match began, and the earlier start is the one wanted.
// The loops' checks for empty iterations are left out: an empty iteration
// ends where the loop could have been left anyway, so they rule out no end.
#include "support/regex_internal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Past this many states the pass is not worth its memory.
constexpr size_t kMaxStates = size_t{1} << 20;
constexpr uint32_t kNoState = UINT32_MAX;
// A closure that passes no assertion is the same at every position: up to
// this many states, it is kept as a list.
constexpr uint32_t kMaxKeptClosure = 16;
constexpr int32_t kNotKept = -1;
constexpr int32_t kNotYet = -2;

struct thread {
  uint32_t state;
  int32_t start;
};

struct reach {
  const unsigned char *prog;
  size_t used;
  const re_subject *sub;
  // Per program byte: the first state of the consuming instruction there.
  uint32_t *base;
  // Per state: the program offset of its instruction.
  uint32_t *state_pc;
  // Per state: one more than the position of the list it was last put in.
  uint32_t *listed;
  // Per program byte: one more than the position a closure last went
  // through it at.
  uint32_t *visited;
  size_t *work;
  // Per program byte: where its kept closure lies in KEPT (its length, 1
  // when it reaches the end of the program, then its states), or kNotKept
  // or kNotYet.
  int32_t *kept_at;
  uint32_t *kept;
  size_t nkept;
  size_t kept_cap;
  // Per program byte: the walk that last went through it while keeping.
  uint32_t *kept_seen;
  uint32_t kept_walk;
  thread *list[2];
  size_t count[2];
  long match_start;
  long match_end;
};

// States of the consuming instruction at OP, or 0 for one that consumes
// nothing.
size_t states_of(const unsigned char *op) {
  switch (op[0]) {
  case OP_EXACT:
    return op[1];
  case OP_ANY:
  case OP_SET:
  case OP_WORDCHAR:
  case OP_NOTWORDCHAR:
    return 1;
  case OP_REPEAT: {
    // Counts up to the bound; an unbounded repeat counts no further than
    // its minimum.
    unsigned min = read_u16(op + 1), max = read_u16(op + 3);
    return max == kRepeatUnbounded ? min + 1 : max;
  }
  default:
    return 0;
  }
}

// Numbers the states. False for a back reference or too many states.
bool number_states(reach &r, size_t *nstates) {
  size_t n = 0;
  for (size_t pc = kProgramHeader; pc < r.used; pc += re_op_size(r.prog + pc)) {
    const unsigned char *op = r.prog + pc;
    if (op[0] == OP_BACKREF)
      return false;
    size_t k = states_of(op);
    r.base[pc] = k ? static_cast<uint32_t>(n) : kNoState;
    n += k;
    if (n > kMaxStates)
      return false;
  }
  *nstates = n;
  return true;
}

void put(reach &r, int which, uint32_t state, long start, long pos) {
  uint32_t stamp = static_cast<uint32_t>(pos + 1);
  if (r.listed[state] == stamp)
    return;
  r.listed[state] = stamp;
  r.list[which][r.count[which]++] = {state, static_cast<int32_t>(start)};
}

void accept(reach &r, long start, long pos) {
  if (start < r.match_start) {
    r.match_start = start;
    r.match_end = pos;
  } else if (start == r.match_start && pos > r.match_end) {
    r.match_end = pos;
  }
}

bool is_assertion(unsigned char opcode) {
  switch (opcode) {
  case OP_BEGLINE:
  case OP_ENDLINE:
  case OP_BEGBUF:
  case OP_ENDBUF:
  case OP_WORDBEG:
  case OP_WORDEND:
  case OP_WORDBOUND:
  case OP_NOTWORDBOUND:
    return true;
  default:
    return false;
  }
}

// Pushes where branch OP, ending at NEXT, may go on; false when OP is no
// branch.
bool push_branch_targets(reach &r, const unsigned char *op, size_t next, size_t &top) {
  switch (op[0]) {
  case OP_JUMP:
    r.work[top++] = next + read_s32(op + 1);
    return true;
  case OP_ON_FAILURE_JUMP:
    r.work[top++] = next + read_s32(op + 1);
    r.work[top++] = next;
    return true;
  case OP_STAR_BACK:
  case OP_PLUS_BACK:
    r.work[top++] = next + read_s32(op + 3);
    r.work[top++] = next;
    return true;
  default:
    return false;
  }
}

// Walks the closure of FROM as closure does, with no position: false when
// it passes an assertion or reaches too many states. Appends the states to
// KEPT, and sets *ACCEPTS when it reaches the end.
bool walk_kept(reach &r, size_t from, uint32_t *count, bool *accepts) {
  uint32_t walk = ++r.kept_walk;
  size_t top = 0;
  r.work[top++] = from;
  while (top > 0) {
    size_t pc = r.work[--top];
    if (pc >= r.used) {
      *accepts = true;
      continue;
    }
    if (r.kept_seen[pc] == walk)
      continue;
    r.kept_seen[pc] = walk;
    const unsigned char *op = r.prog + pc;
    size_t next = pc + re_op_size(op);
    if (is_assertion(op[0]))
      return false;
    if (r.base[pc] != kNoState) {
      if (*count == kMaxKeptClosure)
        return false;
      r.kept[r.nkept + 2 + (*count)++] = r.base[pc];
      if (op[0] == OP_REPEAT && read_u16(op + 1) == 0)
        r.work[top++] = next;
      continue;
    }
    if (!push_branch_targets(r, op, next, top))
      r.work[top++] = next;
  }
  return true;
}

// The kept closure of FROM, made on first use; null when it is not kept.
const uint32_t *kept_closure(reach &r, size_t from) {
  if (from >= r.used)
    return nullptr;
  if (r.kept_at[from] == kNotYet) {
    r.kept_at[from] = kNotKept;
    if (r.kept_cap - r.nkept < kMaxKeptClosure + 2) {
      size_t cap = r.kept_cap ? 2 * r.kept_cap : 256;
      void *grown = realloc(r.kept, cap * sizeof(uint32_t));
      if (!grown)
        return nullptr;
      r.kept = static_cast<uint32_t *>(grown);
      r.kept_cap = cap;
    }
    uint32_t count = 0;
    bool accepts = false;
    if (walk_kept(r, from, &count, &accepts) && r.nkept <= INT32_MAX) {
      r.kept[r.nkept] = count;
      r.kept[r.nkept + 1] = accepts;
      r.kept_at[from] = static_cast<int32_t>(r.nkept);
      r.nkept += 2 + count;
    }
  }
  return r.kept_at[from] >= 0 ? r.kept + r.kept_at[from] : nullptr;
}

// Follows every way from FROM through instructions that consume nothing,
// at POS, putting the consuming ones reached into list WHICH.
void closure(reach &r, int which, size_t from, long start, long pos) {
  if (const uint32_t *kept = kept_closure(r, from)) {
    for (uint32_t i = 0; i < kept[0]; i++)
      put(r, which, kept[2 + i], start, pos);
    if (kept[1])
      accept(r, start, pos);
    return;
  }
  uint32_t stamp = static_cast<uint32_t>(pos + 1);
  size_t top = 0;
  r.work[top++] = from;
  while (top > 0) {
    size_t pc = r.work[--top];
    if (pc >= r.used) {
      accept(r, start, pos);
      continue;
    }
    if (r.visited[pc] == stamp)
      continue;
    r.visited[pc] = stamp;
    const unsigned char *op = r.prog + pc;
    size_t next = pc + re_op_size(op);
    if (push_branch_targets(r, op, next, top))
      continue;
    switch (op[0]) {
    case OP_EXACT:
    case OP_ANY:
    case OP_SET:
    case OP_WORDCHAR:
    case OP_NOTWORDCHAR:
      if (r.base[pc] != kNoState)
        put(r, which, r.base[pc], start, pos);
      else
        r.work[top++] = next;
      break;
    case OP_REPEAT:
      if (r.base[pc] != kNoState)
        put(r, which, r.base[pc], start, pos);
      if (read_u16(op + 1) == 0)
        r.work[top++] = next;
      break;
    case OP_BEGLINE:
    case OP_ENDLINE:
    case OP_BEGBUF:
    case OP_ENDBUF:
    case OP_WORDBEG:
    case OP_WORDEND:
    case OP_WORDBOUND:
    case OP_NOTWORDBOUND:
      if (re_assertion_holds(*r.sub, op[0], pos))
        r.work[top++] = next;
      break;
    default:
      // Group marks, loop marks and checks, clearing of groups.
      r.work[top++] = next;
      break;
    }
  }
}

// Moves the threads of list WHICH over the byte at POS into the other list.
void step(reach &r, int which, long pos) {
  int other = 1 - which;
  r.count[other] = 0;
  unsigned char c = r.sub->text[pos];
  for (size_t i = 0; i < r.count[which]; i++) {
    thread t = r.list[which][i];
    // Later starts lose to a match already found.
    if (t.start > r.match_start)
      break;
    size_t pc = r.state_pc[t.state];
    const unsigned char *op = r.prog + pc;
    uint32_t index = t.state - r.base[pc];
    size_t next = pc + re_op_size(op);
    switch (op[0]) {
    case OP_EXACT:
      if (re_translated(*r.sub, c) != op[2 + index])
        break;
      if (index + 1 < op[1])
        put(r, other, t.state + 1, t.start, pos + 1);
      else
        closure(r, other, next, t.start, pos + 1);
      break;
    case OP_REPEAT: {
      if (!re_byte_matches(*r.sub, op + 5, c))
        break;
      unsigned min = read_u16(op + 1), max = read_u16(op + 3);
      uint32_t n = index + 1;
      if (max == kRepeatUnbounded) {
        if (n > min)
          n = min;
        put(r, other, r.base[pc] + n, t.start, pos + 1);
      } else if (n < max) {
        put(r, other, r.base[pc] + n, t.start, pos + 1);
      }
      if (n >= min)
        closure(r, other, next, t.start, pos + 1);
      break;
    }
    default:
      if (re_byte_matches(*r.sub, op, c))
        closure(r, other, next, t.start, pos + 1);
      break;
    }
  }
}

// ---- Whether anything matches: the sets of states a position can hold,
// each made once with its moves (a lazily built automaton). Only where
// every closure is kept, since the sets know no position. ----

// Past this many sets the threads are followed one by one instead.
constexpr size_t kMaxSets = 1024;

struct set_table {
  // Each set: a flags word (kSeeding, kAccepting), its length, its states
  // in increasing order.
  uint32_t *words;
  size_t nwords;
  size_t words_cap;
  size_t *set_at; // per set: where it lies in WORDS
  size_t nsets;
  size_t sets_cap;
  int32_t *moves; // per set and byte: the set it moves to, or -1
  int32_t *slots; // hash index of the sets: set number or -1
  size_t nslots;
  // Scratch: the set being made.
  uint32_t *making;
  uint32_t nmaking;
  uint32_t *member; // per state: the making that last took it
  uint32_t making_stamp;
};

constexpr uint32_t kSeeding = 1; // start positions are still being seeded
constexpr uint32_t kAccepting = 2;

void free_sets(set_table &t) {
  free(t.words);
  free(t.set_at);
  free(t.moves);
  free(t.slots);
  free(t.making);
  free(t.member);
}

uint64_t hash_words(const uint32_t *w, size_t n) {
  uint64_t h = 0;
  for (size_t i = 0; i < n; i++)
    h = (h ^ w[i]) * 0x9E3779B97F4A7C15u;
  return h ^ (h >> 29);
}

void take(set_table &t, uint32_t state) {
  if (t.member[state] != t.making_stamp) {
    t.member[state] = t.making_stamp;
    t.making[t.nmaking++] = state;
  }
}

// Adds the kept closure of PC to the set being made; false when PC has none.
bool take_closure(reach &r, set_table &t, size_t pc, uint32_t *flags) {
  const uint32_t *kept = kept_closure(r, pc);
  if (!kept)
    return pc >= r.used ? (*flags |= kAccepting, true) : false;
  for (uint32_t i = 0; i < kept[0]; i++)
    take(t, kept[2 + i]);
  if (kept[1])
    *flags |= kAccepting;
  return true;
}

bool grow_sets(set_table &t) {
  if (t.sets_cap == kMaxSets)
    return false;
  size_t cap = t.sets_cap ? 2 * t.sets_cap : 16;
  void *at = realloc(t.set_at, cap * sizeof(size_t));
  if (!at)
    return false;
  t.set_at = static_cast<size_t *>(at);
  void *moves = realloc(t.moves, cap * 256 * sizeof(int32_t));
  if (!moves)
    return false;
  t.moves = static_cast<int32_t *>(moves);
  t.sets_cap = cap;
  return true;
}

// The number of the set being made with FLAGS, added when new; -1 when
// there are too many or memory ran out.
int32_t intern(set_table &t, uint32_t flags) {
  std::sort(t.making, t.making + t.nmaking);
  size_t n = t.nmaking + 2;
  if (t.words_cap - t.nwords < n) {
    size_t cap = t.words_cap ? 2 * t.words_cap : 1024;
    while (cap - t.nwords < n)
      cap *= 2;
    void *grown = realloc(t.words, cap * sizeof(uint32_t));
    if (!grown)
      return -1;
    t.words = static_cast<uint32_t *>(grown);
    t.words_cap = cap;
  }
  uint32_t *key = t.words + t.nwords;
  key[0] = flags;
  key[1] = t.nmaking;
  memcpy(key + 2, t.making, t.nmaking * sizeof(uint32_t));
  size_t mask = t.nslots - 1;
  for (size_t at = hash_words(key, n) & mask;; at = (at + 1) & mask) {
    int32_t set = t.slots[at];
    if (set < 0) {
      if (t.nsets == t.sets_cap && !grow_sets(t))
        return -1;
      memset(t.moves + t.nsets * 256, 0xff, 256 * sizeof(int32_t));
      t.slots[at] = static_cast<int32_t>(t.nsets);
      t.set_at[t.nsets] = t.nwords;
      t.nwords += n;
      return static_cast<int32_t>(t.nsets++);
    }
    const uint32_t *other = t.words + t.set_at[set];
    if (other[1] == t.nmaking && memcmp(other, key, n * sizeof(uint32_t)) == 0)
      return set;
  }
}

// The set that SET moves to over C, seeding a new start when SEED; -1 when
// it cannot be made.
int32_t move(reach &r, set_table &t, int32_t set, unsigned char c, bool seed,
             uint32_t flags) {
  t.making_stamp++;
  t.nmaking = 0;
  const uint32_t *from = t.words + t.set_at[set];
  for (uint32_t i = 0; i < from[1]; i++) {
    uint32_t state = from[2 + i];
    size_t pc = r.state_pc[state];
    const unsigned char *op = r.prog + pc;
    uint32_t index = state - r.base[pc];
    size_t next = pc + re_op_size(op);
    bool ok = true;
    switch (op[0]) {
    case OP_EXACT:
      if (re_translated(*r.sub, c) != op[2 + index])
        break;
      if (index + 1 < op[1])
        take(t, state + 1);
      else
        ok = take_closure(r, t, next, &flags);
      break;
    case OP_REPEAT: {
      if (!re_byte_matches(*r.sub, op + 5, c))
        break;
      unsigned min = read_u16(op + 1), max = read_u16(op + 3);
      uint32_t n = index + 1;
      if (max == kRepeatUnbounded) {
        if (n > min)
          n = min;
        take(t, r.base[pc] + n);
      } else if (n < max) {
        take(t, r.base[pc] + n);
      }
      if (n >= min)
        ok = take_closure(r, t, next, &flags);
      break;
    }
    default:
      if (re_byte_matches(*r.sub, op, c))
        ok = take_closure(r, t, next, &flags);
      break;
    }
    if (!ok)
      return -1;
  }
  if (seed && !take_closure(r, t, kProgramHeader, &flags))
    return -1;
  return intern(t, flags);
}

bool set_up_sets(set_table &t, size_t nstates) {
  size_t n = nstates ? nstates : 1;
  t.nslots = 2 * kMaxSets;
  t.slots = static_cast<int32_t *>(malloc(t.nslots * sizeof(int32_t)));
  t.making = static_cast<uint32_t *>(malloc(n * sizeof(uint32_t)));
  t.member = static_cast<uint32_t *>(calloc(n, sizeof(uint32_t)));
  if (!t.slots || !t.making || !t.member)
    return false;
  memset(t.slots, 0xff, t.nslots * sizeof(int32_t));
  return true;
}

// Whether a match begins at a position from FIRST to LAST: 1 yes, 0 no, -1
// when the sets cannot tell.
int anything_matches(reach &r, size_t nstates, long first, long last) {
  set_table t = {};
  int answer = -1;
  if (set_up_sets(t, nstates)) {
    t.making_stamp = 1;
    uint32_t flags = first < last ? kSeeding : 0;
    int32_t set = take_closure(r, t, kProgramHeader, &flags) ? intern(t, flags) : -1;
    const unsigned char *text = r.sub->text;
    for (long pos = first; set >= 0; pos++) {
      const uint32_t *key = t.words + t.set_at[set];
      if (key[0] & kAccepting) {
        answer = 1;
        break;
      }
      if (pos >= r.sub->stop || (key[1] == 0 && !(key[0] & kSeeding))) {
        answer = 0;
        break;
      }
      unsigned char c = text[pos];
      size_t known = static_cast<size_t>(set) * 256 + c;
      uint32_t seeding = key[0] & kSeeding;
      // The move that seeds the last start leads to sets that seed no more:
      // made on its own, not kept. (Making a set may move the tables.)
      if (pos + 1 == last) {
        set = move(r, t, set, c, true, 0);
      } else if (t.moves[known] >= 0) {
        set = t.moves[known];
      } else {
        set = move(r, t, set, c, seeding != 0, seeding);
        if (set >= 0)
          t.moves[known] = set;
      }
    }
  }
  free_sets(t);
  return answer;
}

void free_reach(reach &r) {
  free(r.base);
  free(r.state_pc);
  free(r.listed);
  free(r.visited);
  free(r.work);
  free(r.kept_at);
  free(r.kept);
  free(r.kept_seen);
  free(r.list[0]);
  free(r.list[1]);
}

bool set_up(reach &r, size_t *nstates) {
  r.base = static_cast<uint32_t *>(malloc(r.used * sizeof(uint32_t)));
  if (!r.base || !number_states(r, nstates))
    return false;
  size_t n = *nstates ? *nstates : 1;
  r.state_pc = static_cast<uint32_t *>(malloc(n * sizeof(uint32_t)));
  r.listed = static_cast<uint32_t *>(calloc(n, sizeof(uint32_t)));
  r.visited = static_cast<uint32_t *>(calloc(r.used, sizeof(uint32_t)));
  // Each instruction is followed once per closure, pushing two at most.
  r.work = static_cast<size_t *>(malloc((2 * r.used + 2) * sizeof(size_t)));
  r.list[0] = static_cast<thread *>(malloc(n * sizeof(thread)));
  r.list[1] = static_cast<thread *>(malloc(n * sizeof(thread)));
  r.kept_at = static_cast<int32_t *>(malloc(r.used * sizeof(int32_t)));
  r.kept_seen = static_cast<uint32_t *>(calloc(r.used, sizeof(uint32_t)));
  if (!r.state_pc || !r.listed || !r.visited || !r.work || !r.list[0] || !r.list[1] ||
      !r.kept_at || !r.kept_seen)
    return false;
  for (size_t pc = 0; pc < r.used; pc++)
    r.kept_at[pc] = kNotYet;
  for (size_t pc = kProgramHeader; pc < r.used; pc += re_op_size(r.prog + pc)) {
    size_t k = states_of(r.prog + pc);
    for (size_t i = 0; i < k; i++)
      r.state_pc[r.base[pc] + i] = static_cast<uint32_t>(pc);
  }
  return true;
}

} // namespace

bool re_find_reach(const unsigned char *prog, size_t used, const re_subject &subject,
                   long first, long last, long (*next_start)(const void *, long),
                   const void *context, long *start, long *end) {
  reach r = {};
  r.prog = prog;
  r.used = used;
  r.sub = &subject;
  r.match_start = LONG_MAX;
  r.match_end = -1;
  size_t nstates = 0;
  if (!set_up(r, &nstates)) {
    free_reach(r);
    return false;
  }
  // Most searches that come here find nothing: the sets tell that fast.
  if (first <= last && anything_matches(r, nstates, first, last) == 0) {
    free_reach(r);
    *start = *end = -1;
    return true;
  }
  int which = 0;
  long pos = first;
  long seed = next_start(context, first);
  for (;;) {
    if (r.match_start == LONG_MAX && seed == pos) {
      closure(r, which, kProgramHeader, pos, pos);
      seed = pos < last ? next_start(context, pos + 1) : -1;
    }
    if (r.count[which] == 0 || (r.list[which][0].start > r.match_start)) {
      if (r.match_start != LONG_MAX || seed < 0)
        break;
      pos = seed;
      continue;
    }
    // No byte at or past the stop: only later starts may still match,
    // empty.
    if (pos >= subject.stop) {
      if (r.match_start != LONG_MAX || seed < 0)
        break;
      r.count[which] = 0;
      pos = seed;
      continue;
    }
    step(r, which, pos);
    which = 1 - which;
    pos++;
  }
  free_reach(r);
  *start = r.match_start == LONG_MAX ? -1 : r.match_start;
  *end = r.match_end;
  return true;
}

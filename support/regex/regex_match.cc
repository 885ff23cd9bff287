// The backtracking matcher, and the searches and anchored matches of the
// syntax-bit interface built on it.
#include "support/regex/regex_internal.h"

#include "support/fancy_abort.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

int xre_max_failures = 4000;

namespace {

// The failure stack holds the points to resume from and, above each, the
// register and loop values to restore when backtracking past them.
enum frame_kind : int32_t {
  FRAME_RESUME,     // pc, position
  FRAME_REPEAT,     // pc, lowest position, next position to try
  FRAME_UNDO_START, // group, old start
  FRAME_UNDO_END,   // group, old end, old taking-part flag
  FRAME_UNDO_LOOP,  // slot, old position, old again flag
  FRAME_UNDO_CLEAR, // group
};

struct frame {
  int32_t kind;
  int32_t a;
  int32_t b;
  int32_t c;
};

constexpr size_t kInitialFrames = 5;
constexpr size_t kFramesPerFailure = 19;
constexpr unsigned kLocalLoopSlots = 32;
// Backtracking this often within one attempt turns on the pruning of
// explored states for the rest of the search, within this many bits of
// memory. (Counting over the whole search would turn it on for long
// subjects where each attempt fails at once, and only slow those down.)
constexpr long kMemoAfterBacktracks = 4096;
// Explored states take this many bits, or up to 64 per subject byte.
constexpr size_t kMemoMaxBits = size_t{64} << 20;
constexpr size_t kMemoBitsPerByte = 64;
// With back references explored states are kept in a hash set, within
// this many bytes.
constexpr size_t kMemoMaxSetBytes = size_t{256} << 20;
constexpr size_t kMemoInitialSetKeys = 1024;
// A search without back references that has done this much work, and
// this much more for each start position it has passed, finds where the
// match lies by the reach pass, and backtracks only to fill the registers.
// (A step is an instruction run or a byte compared.)
constexpr long kReachAfterSteps = 4096;
constexpr long kReachStepsPerByte = 32;
// With back references a search gives up as when its failure stack runs
// out after this many steps, and this many more for each subject byte:
// the states it may explore grow with a high power of the subject length.
constexpr long kBackrefSteps = long{4} << 20;
constexpr long kBackrefStepsPerByte = 1024;
// What attempt returns when it gives way to the reach pass.
constexpr long kGaveWay = -3;

struct memo_tables {
  // Per program byte: branch point number, or -1. An unbounded repeat with
  // a minimum has a second one in its first operand byte: that of its
  // states past the minimum (see OP_REPEAT in attempt).
  int32_t *index;
  uint16_t *enclosing; // per program byte: innermost checked loop slot
  uint16_t *parent;    // per slot: the checked loop around it
  // The groups that back references name.
  unsigned char refs[9];
  unsigned nrefs;
  // Per program byte: bit 2i when the start of group refs[i] may still be
  // read by a back reference before it is set again, bit 2i + 1 likewise
  // for its end.
  uint32_t *live;
};

// Explored states with the spans of the referenced groups: keys of
// key_length values each, the first -1 in a free entry.
struct memo_set {
  int32_t *keys;
  size_t capacity; // keys, a power of two
  size_t count;
  size_t key_length;
};

struct matcher {
  const unsigned char *prog;
  size_t used;
  re_subject sub;
  unsigned ngroups;

  regoff_t start[kMaxRecordedGroups + 1];
  regoff_t end[kMaxRecordedGroups + 1];
  // Whether the group took part in the current pass of every repeated group
  // around it. A group that did not is reported unset, but a back reference
  // still matches what it matched last.
  bool taking_part[kMaxRecordedGroups + 1];
  regoff_t best_start[kMaxRecordedGroups + 1];
  regoff_t best_end[kMaxRecordedGroups + 1];

  // Per loop slot: where the current iteration began, and whether an
  // earlier iteration of the same pass through the loop came before it.
  regoff_t *loop;
  regoff_t *again;
  regoff_t loop_local[2 * kLocalLoopSlots];
  // Set by a loop's back jump, taken by the loop mark it leads to.
  bool looping_back;

  frame *stack;
  size_t cap;
  size_t top;
  frame stack_local[kInitialFrames];

  long backtracks;
  // Steps of the whole search; past REACH_LIMIT (unless negative) an
  // attempt gives way to the reach pass, past STEP_LIMIT (unless 0) it
  // fails as when out of stack.
  long steps;
  long reach_limit;
  long step_limit;
  bool has_backrefs;
  int memo_state; // 0 undecided, 1 on, -1 off
  // The lowest and highest positions a state can have in this search.
  long memo_from;
  long memo_to;
  memo_tables memo;
  unsigned char *memo_bits;
  memo_set memo_set;
};

bool allocate_set(memo_set &set, size_t capacity) {
  size_t bytes = capacity * set.key_length * sizeof(int32_t);
  if (bytes > kMemoMaxSetBytes)
    return false;
  int32_t *keys = static_cast<int32_t *>(malloc(bytes));
  if (!keys)
    return false;
  for (size_t i = 0; i < capacity; i++)
    keys[i * set.key_length] = -1;
  set.keys = keys;
  set.capacity = capacity;
  return true;
}

uint64_t key_hash(const int32_t *key, size_t n) {
  uint64_t h = 0;
  for (size_t i = 0; i < n; i++)
    h = (h ^ static_cast<uint32_t>(key[i])) * 0x9E3779B97F4A7C15u;
  return h;
}

void insert_key(memo_set &set, const int32_t *key, uint64_t h) {
  size_t n = set.key_length;
  size_t mask = set.capacity - 1;
  size_t at = (h ^ (h >> 32)) & mask;
  while (set.keys[at * n] != -1)
    at = (at + 1) & mask;
  memcpy(set.keys + at * n, key, n * sizeof(int32_t));
  set.count++;
}

bool grow_set(memo_set &set) {
  memo_set bigger = set;
  if (!allocate_set(bigger, set.capacity * 2))
    return false;
  bigger.count = 0;
  size_t n = set.key_length;
  for (size_t i = 0; i < set.capacity; i++)
    if (set.keys[i * n] != -1)
      insert_key(bigger, set.keys + i * n, key_hash(set.keys + i * n, n));
  free(set.keys);
  set = bigger;
  return true;
}

// Fills T.live: a backward walk over the program, repeated until nothing
// changes (loops carry values round).
bool find_live_registers(const unsigned char *prog, size_t used, memo_tables &t) {
  t.live = static_cast<uint32_t *>(calloc(used, sizeof(uint32_t)));
  size_t *starts = static_cast<size_t *>(malloc(used * sizeof(size_t)));
  if (!t.live || !starts) {
    free(starts);
    return false;
  }
  size_t n = 0;
  for (size_t pc = kProgramHeader; pc < used; pc += re_op_size(prog + pc))
    starts[n++] = pc;
  auto live_at = [&](long pc) {
    return pc >= 0 && static_cast<size_t>(pc) < used ? t.live[pc] : 0;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = n; i-- > 0;) {
      size_t pc = starts[i];
      const unsigned char *op = prog + pc;
      long next = static_cast<long>(pc + re_op_size(op));
      uint32_t out = 0;
      switch (op[0]) {
      case OP_JUMP:
        out = live_at(next + read_s32(op + 1));
        break;
      case OP_ON_FAILURE_JUMP:
        out = live_at(next) | live_at(next + read_s32(op + 1));
        break;
      case OP_STAR_BACK:
      case OP_PLUS_BACK:
        out = live_at(next) | live_at(next + read_s32(op + 3));
        break;
      default:
        out = live_at(next);
        break;
      }
      bool names_group =
          op[0] == OP_BACKREF || op[0] == OP_START_GROUP || op[0] == OP_END_GROUP;
      for (unsigned r = 0; names_group && r < t.nrefs; r++) {
        if (op[1] != t.refs[r])
          continue;
        if (op[0] == OP_BACKREF)
          out |= 3u << (2 * r);
        else if (op[0] == OP_START_GROUP)
          out &= ~(1u << (2 * r));
        else if (op[0] == OP_END_GROUP)
          out &= ~(2u << (2 * r));
      }
      if (out != t.live[pc]) {
        t.live[pc] = out;
        changed = true;
      }
    }
  }
  free(starts);
  return true;
}

bool start_memo_set(matcher &m) {
  m.memo_set.key_length = 3 + 2 * m.memo.nrefs;
  m.memo_set.count = 0;
  return find_live_registers(m.prog, m.used, m.memo) &&
         allocate_set(m.memo_set, kMemoInitialSetKeys);
}

// Without back references, what can follow a state depends only on its
// program and subject positions, and on which of the loops around it that
// check their iterations for progress have not moved on yet in their
// current iteration (their STAR_BACK, PLUS_BACK or PASS_CHECK compares
// positions only to tell that). An inner loop's iteration began no earlier than an outer
// one's, so those loops are the K innermost: (pc, position, K) is the
// state. A state is entered, then explored to the end before it can be
// entered again (every way back to it consumes input), so a second entry
// finds nothing new: a longer match would have been found the first time,
// and a failed attempt at an earlier start found nothing at all. Whether an
// empty iteration of one of those loops goes on or fails back to the way out
// kept before it began, the match goes on from the same position, so the
// loops' again flags need not be part of the state. With back references
// the spans of the groups they name are part of it too, and so are those
// flags, which decide the span an empty iteration leaves; such states are
// kept in a hash set.
bool start_memo(matcher &m) {
  unsigned slots = read_u16(m.prog);
  memo_tables &t = m.memo;
  t.index = static_cast<int32_t *>(malloc(m.used * sizeof(int32_t)));
  t.enclosing = static_cast<uint16_t *>(malloc(m.used * sizeof(uint16_t)));
  t.parent = static_cast<uint16_t *>(malloc((slots + 1) * sizeof(uint16_t)));
  uint16_t *open = static_cast<uint16_t *>(malloc((slots + 1) * sizeof(uint16_t)));
  bool ok = t.index && t.enclosing && t.parent && open;
  int32_t count = 0;
  size_t depth = 0;
  for (size_t pc = kProgramHeader; ok && pc < m.used; pc += re_op_size(m.prog + pc)) {
    if (count > INT32_MAX / 2) {
      ok = false;
      break;
    }
    const unsigned char *op = m.prog + pc;
    uint16_t innermost = depth ? open[depth - 1] : kNoLoopSlot;
    t.index[pc] = -1;
    t.enclosing[pc] = innermost;
    switch (op[0]) {
    case OP_BACKREF:
      if (!memchr(t.refs, op[1], t.nrefs))
        t.refs[t.nrefs++] = op[1];
      break;
    case OP_ON_FAILURE_JUMP:
      t.index[pc] = count;
      count += static_cast<int32_t>(depth) + 1;
      break;
    case OP_REPEAT:
      t.index[pc] = count;
      count += static_cast<int32_t>(depth) + 1;
      // Past the first byte no loop around can be at its mark.
      if (read_u16(op + 1) > 0 && read_u16(op + 3) == kRepeatUnbounded)
        t.index[pc + 1] = count++;
      break;
    case OP_LOOP_MARK: {
      uint16_t slot = static_cast<uint16_t>(read_u16(op + 1));
      t.index[pc] = count;
      count += static_cast<int32_t>(depth) + 1;
      t.parent[slot] = innermost;
      open[depth++] = slot;
      break;
    }
    case OP_PASS_CHECK:
      depth--;
      break;
    case OP_STAR_BACK:
    case OP_PLUS_BACK:
      if (read_u16(op + 1) != kNoLoopSlot)
        depth--;
      else if (op[0] == OP_PLUS_BACK) {
        t.index[pc] = count;
        count += static_cast<int32_t>(depth) + 1;
      }
      break;
    default:
      break;
    }
  }
  free(open);
  if (ok && count > 0 && t.nrefs > 0)
    return start_memo_set(m);
  size_t width = static_cast<size_t>(m.memo_to - m.memo_from + 1);
  size_t bits = static_cast<size_t>(count) * width;
  if (ok && count > 0 && (bits <= kMemoMaxBits || bits / kMemoBitsPerByte <= width))
    m.memo_bits = static_cast<unsigned char *>(calloc((bits + 7) / 8, 1));
  return m.memo_bits != nullptr;
}

// Whether the state with KEY was entered before; records it. A set that
// cannot grow starts afresh, which costs pruning, not answers.
bool seen_in_set(memo_set &set, const int32_t *key) {
  size_t n = set.key_length;
  uint64_t h = key_hash(key, n);
  size_t mask = set.capacity - 1;
  for (size_t at = (h ^ (h >> 32)) & mask;; at = (at + 1) & mask) {
    const int32_t *entry = set.keys + at * n;
    if (entry[0] == -1)
      break;
    if (memcmp(entry, key, n * sizeof(int32_t)) == 0)
      return true;
  }
  if (2 * (set.count + 1) > set.capacity && !grow_set(set)) {
    for (size_t i = 0; i < set.capacity; i++)
      set.keys[i * n] = -1;
    set.count = 0;
  }
  insert_key(set, key, h);
  return false;
}

// Whether the state with the branch point number INDEX was at POS before;
// marks it so.
bool seen_bit(matcher &m, size_t index, long pos) {
  size_t width = static_cast<size_t>(m.memo_to - m.memo_from + 1);
  size_t bit = index * width + static_cast<size_t>(pos - m.memo_from);
  unsigned char mask = static_cast<unsigned char>(1u << (bit & 7));
  if (m.memo_bits[bit >> 3] & mask)
    return true;
  m.memo_bits[bit >> 3] |= mask;
  return false;
}

// Whether an equivalent state was entered before; marks this one entered.
bool seen_before(matcher &m, size_t pc, long pos) {
  if (m.memo_state <= 0 || m.memo.index[pc] < 0)
    return false;
  size_t k = 0;
  // With back references the registers matter, and so does whether an
  // empty iteration of a loop that has not moved on may still end it with
  // its own registers: the again flags of those loops, and a back jump
  // that has not reached its loop mark yet.
  uint32_t again = m.looping_back;
  for (unsigned slot = m.memo.enclosing[pc]; slot != kNoLoopSlot && m.loop[slot] == pos;
       slot = m.memo.parent[slot]) {
    k++;
    if (k < 32)
      again |= static_cast<uint32_t>(m.again[slot] != 0) << k;
  }
  if (m.memo_set.keys) {
    if (k >= 32)
      return false;
    int32_t key[3 + 2 * 9];
    key[0] = m.memo.index[pc] + static_cast<int32_t>(k);
    key[1] = static_cast<int32_t>(pos);
    key[2] = static_cast<int32_t>(again);
    // A span that no back reference can read before it is set again does
    // not tell states apart.
    // Nor does where an empty span lies: a back reference to it matches
    // the empty string anywhere.
    uint32_t live = m.memo.live[pc];
    for (unsigned i = 0; i < m.memo.nrefs; i++) {
      int32_t from = (live >> (2 * i) & 1) ? m.start[m.memo.refs[i]] : -2;
      int32_t to = (live >> (2 * i) & 2) ? m.end[m.memo.refs[i]] : -2;
      if (from >= 0 && from == to)
        from = to = -3;
      key[3 + 2 * i] = from;
      key[4 + 2 * i] = to;
    }
    return seen_in_set(m.memo_set, key);
  }
  return seen_bit(m, static_cast<size_t>(m.memo.index[pc]) + k, pos);
}

// Whether the repeat at PC was at POS before with its minimum behind it;
// marks it so. Only without back references.
bool seen_past_minimum(matcher &m, size_t pc, long pos) {
  if (m.memo_state <= 0 || !m.memo_bits)
    return false;
  const unsigned char *op = m.prog + pc;
  size_t index = static_cast<size_t>(m.memo.index[read_u16(op + 1) > 0 ? pc + 1 : pc]);
  return seen_bit(m, index, pos);
}

bool grow_stack(matcher &m) {
  size_t limit = xre_max_failures > 0
                     ? static_cast<size_t>(xre_max_failures) * kFramesPerFailure
                     : 0;
  if (m.cap >= limit)
    return false;
  size_t n = m.cap * 2;
  if (n > limit)
    n = limit;
  frame *grown;
  if (m.stack == m.stack_local) {
    grown = static_cast<frame *>(malloc(n * sizeof(frame)));
    if (grown)
      memcpy(grown, m.stack_local, m.top * sizeof(frame));
  } else {
    grown = static_cast<frame *>(realloc(m.stack, n * sizeof(frame)));
  }
  if (!grown)
    return false;
  m.stack = grown;
  m.cap = n;
  return true;
}

inline bool push(matcher &m, int32_t kind, long a, long b, long c = 0) {
  if (m.top == m.cap && !grow_stack(m))
    return false;
  m.stack[m.top++] = {kind, static_cast<int32_t>(a), static_cast<int32_t>(b),
                      static_cast<int32_t>(c)};
  return true;
}

inline unsigned char tr(const matcher &m, unsigned char c) {
  return re_translated(m.sub, c);
}

void keep_best(matcher &m) {
  for (unsigned g = 1; g <= m.ngroups; g++) {
    m.best_start[g] = m.taking_part[g] ? m.start[g] : -1;
    m.best_end[g] = m.taking_part[g] ? m.end[g] : -1;
  }
}

// Runs the program from POS0. Returns the end of the longest match found
// (the first one found among equals), -1 for none, -2 when the failure
// stack would pass its limit, memory ran out or the steps allowed with back
// references ran out, or kGaveWay past the reach limit.
long attempt(matcher &m, long pos0) {
  m.top = 0;
  m.backtracks = 0;
  m.looping_back = false;
  for (unsigned g = 1; g <= m.ngroups; g++) {
    m.start[g] = m.end[g] = -1;
    m.taking_part[g] = true;
  }
  const unsigned char *prog = m.prog;
  const unsigned char *text = m.sub.text;
  long best = -1;
  size_t pc = kProgramHeader;
  long pos = pos0;
  for (;;) {
    bool ok = true;
    if (pc >= m.used) {
      if (pos > best) {
        best = pos;
        keep_best(m);
      }
      // Nothing can be longer than a match that reaches the stop.
      if (pos == m.sub.stop)
        return best;
      ok = false;
    } else {
      const unsigned char *op = prog + pc;
      size_t next = pc + re_op_size(op);
      m.steps++;
      switch (op[0]) {
      case OP_EXACT: {
        unsigned n = op[1];
        if (m.sub.stop - pos < static_cast<long>(n)) {
          ok = false;
          break;
        }
        for (unsigned i = 0; i < n; i++) {
          if (tr(m, text[pos + i]) != op[2 + i]) {
            ok = false;
            break;
          }
        }
        pos += n;
        break;
      }
      case OP_ANY:
      case OP_SET:
      case OP_WORDCHAR:
      case OP_NOTWORDCHAR:
        ok = pos < m.sub.stop && re_byte_matches(m.sub, op, text[pos]);
        pos++;
        break;
      case OP_BEGLINE:
      case OP_ENDLINE:
      case OP_BEGBUF:
      case OP_ENDBUF:
      case OP_WORDBEG:
      case OP_WORDEND:
      case OP_WORDBOUND:
      case OP_NOTWORDBOUND:
        ok = re_assertion_holds(m.sub, op[0], pos);
        break;
      case OP_START_GROUP:
        ok = push(m, FRAME_UNDO_START, op[1], m.start[op[1]]);
        if (!ok)
          return -2;
        m.start[op[1]] = static_cast<regoff_t>(pos);
        break;
      case OP_END_GROUP:
        ok = push(m, FRAME_UNDO_END, op[1], m.end[op[1]], m.taking_part[op[1]]);
        if (!ok)
          return -2;
        m.end[op[1]] = static_cast<regoff_t>(pos);
        m.taking_part[op[1]] = true;
        break;
      case OP_CLEAR_GROUPS:
        for (unsigned g = op[1]; g < op[1] + op[2]; g++) {
          if (m.taking_part[g]) {
            if (!push(m, FRAME_UNDO_CLEAR, g, 0))
              return -2;
            m.taking_part[g] = false;
          }
        }
        break;
      case OP_PASS_CHECK:
        ok = pos != m.loop[read_u16(op + 1)];
        break;
      case OP_BACKREF: {
        long from = m.start[op[1]];
        long to = m.end[op[1]];
        if (from < 0 || to < from || m.sub.stop - pos < to - from) {
          ok = false;
          break;
        }
        m.steps += to - from;
        for (long i = 0; i < to - from; i++) {
          if (tr(m, text[from + i]) != tr(m, text[pos + i])) {
            ok = false;
            break;
          }
        }
        pos += to - from;
        break;
      }
      case OP_JUMP:
        next += read_s32(op + 1);
        break;
      case OP_ON_FAILURE_JUMP:
        if (seen_before(m, pc, pos)) {
          ok = false;
          break;
        }
        if (!push(m, FRAME_RESUME, static_cast<long>(next + read_s32(op + 1)), pos))
          return -2;
        break;
      case OP_LOOP_MARK: {
        if (seen_before(m, pc, pos)) {
          ok = false;
          break;
        }
        unsigned slot = read_u16(op + 1);
        if (!push(m, FRAME_UNDO_LOOP, slot, m.loop[slot], m.again[slot]))
          return -2;
        m.loop[slot] = static_cast<regoff_t>(pos);
        m.again[slot] = m.looping_back;
        m.looping_back = false;
        break;
      }
      case OP_STAR_BACK:
      case OP_PLUS_BACK: {
        unsigned slot = read_u16(op + 1);
        // An iteration that matched empty ends the loop. Only a first one
        // counts (its groups keep the empty match); after another iteration
        // it fails, so that the loop ends with the registers that iteration
        // left, through the way out kept before this one began.
        if (slot != kNoLoopSlot && pos == m.loop[slot]) {
          ok = !m.again[slot];
          break;
        }
        if (seen_before(m, pc, pos)) {
          ok = false;
          break;
        }
        if (op[0] == OP_PLUS_BACK && !push(m, FRAME_RESUME, static_cast<long>(next), pos))
          return -2;
        next += read_s32(op + 3);
        m.looping_back = slot != kNoLoopSlot;
        break;
      }
      case OP_REPEAT: {
        if (seen_before(m, pc, pos)) {
          ok = false;
          break;
        }
        long min = read_u16(op + 1);
        long max = read_u16(op + 3);
        bool unbounded = max == kRepeatUnbounded;
        long room = m.sub.stop - pos;
        if (unbounded || max > room)
          max = room;
        // The repeat past its minimum, at a position where it was before,
        // was explored then with every longer run: the run stops short of it.
        long n = 0;
        while (n < max && re_byte_matches(m.sub, op + 5, text[pos + n])) {
          n++;
          if (unbounded && n >= min && seen_past_minimum(m, pc, pos + n)) {
            n--;
            break;
          }
        }
        m.steps += n;
        if (n < min) {
          ok = false;
          break;
        }
        if (n > min &&
            !push(m, FRAME_REPEAT, static_cast<long>(next), pos + min, pos + n - 1))
          return -2;
        pos += n;
        break;
      }
      default:
        tolvar_unreachable();
      }
      if (ok) {
        pc = next;
        continue;
      }
    }
    // Backtrack to the newest resume point, undoing what came after it.
    m.looping_back = false;
    if (m.reach_limit >= 0 && m.steps > m.reach_limit)
      return kGaveWay;
    if (m.step_limit > 0 && m.steps > m.step_limit)
      return -2;
    if (++m.backtracks == kMemoAfterBacktracks && m.memo_state == 0)
      m.memo_state = start_memo(m) ? 1 : -1;
    for (;;) {
      if (m.top == 0)
        return best;
      frame &f = m.stack[m.top - 1];
      if (f.kind == FRAME_UNDO_START) {
        m.start[f.a] = f.b;
      } else if (f.kind == FRAME_UNDO_END) {
        m.end[f.a] = f.b;
        m.taking_part[f.a] = f.c;
      } else if (f.kind == FRAME_UNDO_CLEAR) {
        m.taking_part[f.a] = true;
      } else if (f.kind == FRAME_UNDO_LOOP) {
        m.loop[f.a] = f.b;
        m.again[f.a] = f.c;
      } else if (f.kind == FRAME_RESUME) {
        pc = static_cast<size_t>(f.a);
        pos = f.b;
        m.top--;
        break;
      } else {
        pc = static_cast<size_t>(f.a);
        pos = f.c;
        if (f.c > f.b)
          f.c--;
        else
          m.top--;
        break;
      }
      m.top--;
    }
  }
}

// What a match can begin with, to skip start positions without entering
// the matcher: pairs of (translated) bytes, and literals of two bytes or
// more that must be there in full when that is the only way to the pair.
struct first_filter {
  unsigned char any[65536 / 8];     // the pair may begin a match
  unsigned char literal[65536 / 8]; // ... through a listed literal only
  // Literals as (pair, program offset of their OP_EXACT), by pair.
  uint64_t *literals;
  size_t nliterals;
};

// Owns the memory a search or match needs beyond the matcher record.
struct run {
  matcher m;
  unsigned char *joined = nullptr;
  first_filter *filter = nullptr;
};

// A search that has entered the matcher this often builds its first filter.
constexpr long kAttemptsBeforeFilter = 16;

void mark_pairs(unsigned char *pairs, const char *first, const char *second,
                bool any_second) {
  for (unsigned a = 0; a < 256; a++) {
    if (!first[a])
      continue;
    for (unsigned b = 0; b < 256; b++)
      if (any_second || second[b])
        set_add(pairs, a * 256 + b);
  }
}

void free_filter(first_filter *f) {
  if (f)
    free(f->literals);
  free(f);
}

// Fills F from the consuming instructions a match can begin with (FIRSTS).
void fill_filter(const matcher &m, first_filter *f, const size_t *firsts, size_t nfirsts,
                 first_bytes_scratch &scratch) {
  for (size_t i = 0; i < nfirsts; i++) {
    size_t pc = firsts[i];
    const unsigned char *op = m.prog + pc;
    if (op[0] == OP_EXACT && op[1] >= 2) {
      unsigned pair = op[2] * 256u + op[3];
      set_add(f->literal, pair);
      f->literals[f->nliterals++] = (uint64_t{pair} << 32) | pc;
      continue;
    }
    char first[256] = {}, second[256] = {};
    // From the instruction itself: its own bytes (and, for a repeat that
    // may match nothing, what follows it: more than needed, never less).
    re_first_bytes(m.prog, m.used, m.sub.translate, pc, first, scratch, nullptr, nullptr);
    if (op[0] == OP_REPEAT && read_u16(op + 3) >= 2)
      re_first_bytes(m.prog, m.used, m.sub.translate, pc, second, scratch, nullptr,
                     nullptr);
    bool any_second = re_first_bytes(m.prog, m.used, m.sub.translate, pc + re_op_size(op),
                                     second, scratch, nullptr, nullptr);
    mark_pairs(f->any, first, second, any_second);
  }
  std::sort(f->literals, f->literals + f->nliterals);
}

// Null when a match can be empty or begin with a back reference, or memory
// ran out.
first_filter *build_filter(const matcher &m) {
  first_bytes_scratch scratch;
  if (!re_first_bytes_scratch(m.used, &scratch))
    return nullptr;
  size_t *firsts = static_cast<size_t *>(malloc(m.used * sizeof(size_t)));
  first_filter *f = nullptr;
  char map[256] = {};
  size_t nfirsts = 0;
  if (firsts &&
      !re_first_bytes(m.prog, m.used, m.sub.translate, kProgramHeader, map, scratch,
                      firsts, &nfirsts) &&
      nfirsts > 0)
    f = static_cast<first_filter *>(calloc(1, sizeof(first_filter)));
  if (f) {
    f->literals = static_cast<uint64_t *>(malloc(nfirsts * sizeof(uint64_t)));
    if (f->literals) {
      fill_filter(m, f, firsts, nfirsts, scratch);
    } else {
      free_filter(f);
      f = nullptr;
    }
  }
  free(firsts);
  re_free_first_bytes_scratch(&scratch);
  return f;
}

// Whether a match may begin at POS, with at least two bytes before the stop.
bool may_begin(const matcher &m, const first_filter &f, long pos) {
  unsigned pair = tr(m, m.sub.text[pos]) * 256u + tr(m, m.sub.text[pos + 1]);
  if (set_has(f.any, pair))
    return true;
  if (!set_has(f.literal, pair))
    return false;
  const uint64_t *at =
      std::lower_bound(f.literals, f.literals + f.nliterals, uint64_t{pair} << 32);
  for (; at < f.literals + f.nliterals && (*at >> 32) == pair; at++) {
    const unsigned char *op = m.prog + (*at & 0xffffffff);
    unsigned n = op[1];
    if (m.sub.stop - pos < static_cast<long>(n))
      continue;
    unsigned i = 2;
    while (i < n && tr(m, m.sub.text[pos + i]) == op[2 + i])
      i++;
    if (i == n)
      return true;
  }
  return false;
}

// Sets up R for BUFFER over the two strings seen as one. Returns 0, -1 for
// invalid arguments or -2 when memory ran out.
int setup(run &r, const regex_t *buffer, const char *string1, int size1,
          const char *string2, int size2, int stop) {
  matcher &m = r.m;
  m.stack = nullptr;
  m.loop = nullptr;
  m.backtracks = 0;
  m.steps = 0;
  m.reach_limit = -1;
  m.step_limit = 0;
  m.memo_state = 0;
  m.memo = {};
  m.memo_bits = nullptr;
  m.memo_set = {};
  if (size1 < 0 || size2 < 0)
    return -1;
  if (!buffer->program || buffer->used < kProgramHeader)
    return -2;
  long total = static_cast<long>(size1) + size2;
  if (total > INT_MAX)
    return -2;
  if (size1 == 0) {
    m.sub.text = reinterpret_cast<const unsigned char *>(string2 ? string2 : "");
  } else if (size2 == 0) {
    m.sub.text = reinterpret_cast<const unsigned char *>(string1);
  } else {
    r.joined = static_cast<unsigned char *>(malloc(static_cast<size_t>(total)));
    if (!r.joined)
      return -2;
    memcpy(r.joined, string1, static_cast<size_t>(size1));
    memcpy(r.joined + size1, string2, static_cast<size_t>(size2));
    m.sub.text = r.joined;
  }
  m.prog = buffer->program;
  m.used = buffer->used;
  m.sub.translate = buffer->translate;
  m.sub.size = total;
  m.memo_from = 0;
  m.memo_to = total;
  m.sub.stop = stop < 0 ? 0 : (stop > total ? total : stop);
  m.sub.not_bol = buffer->not_bol;
  m.sub.not_eol = buffer->not_eol;
  m.sub.newline_anchor = buffer->newline_anchor;
  m.ngroups = buffer->re_nsub < kMaxRecordedGroups
                  ? static_cast<unsigned>(buffer->re_nsub)
                  : kMaxRecordedGroups;
  m.stack = m.stack_local;
  m.cap = kInitialFrames;
  m.top = 0;
  unsigned slots = read_u16(buffer->program);
  m.loop = m.loop_local;
  if (slots > kLocalLoopSlots) {
    m.loop = static_cast<regoff_t *>(malloc(2 * slots * sizeof(regoff_t)));
    if (!m.loop)
      return -2;
  }
  m.again = m.loop + slots;
  for (unsigned i = 0; i < slots; i++)
    m.loop[i] = -1;
  for (unsigned i = 0; i < slots; i++)
    m.again[i] = 0;
  m.has_backrefs = false;
  for (size_t pc = kProgramHeader; pc < m.used; pc += re_op_size(m.prog + pc))
    m.has_backrefs = m.has_backrefs || m.prog[pc] == OP_BACKREF;
  if (m.has_backrefs)
    m.step_limit = kBackrefSteps + kBackrefStepsPerByte * total;
  return 0;
}

// Forgets the explored states, for a new exploration.
void reset_memo(matcher &m) {
  free(m.memo.index);
  free(m.memo.enclosing);
  free(m.memo.parent);
  free(m.memo.live);
  free(m.memo_bits);
  free(m.memo_set.keys);
  m.memo = {};
  m.memo_bits = nullptr;
  m.memo_set = {};
  m.memo_state = 0;
}

// Undoes what an attempt cut short left in the loop slots.
void clear_loops(matcher &m) {
  unsigned slots = read_u16(m.prog);
  for (unsigned i = 0; i < slots; i++) {
    m.loop[i] = -1;
    m.again[i] = 0;
  }
}

void teardown(run &r) {
  if (r.m.stack && r.m.stack != r.m.stack_local)
    free(r.m.stack);
  if (r.m.loop && r.m.loop != r.m.loop_local)
    free(r.m.loop);
  reset_memo(r.m);
  free(r.joined);
  free_filter(r.filter);
}

// Stores a match from START to END in REGS as BUFFER's allocation mode
// says. Returns 0, or -2 when memory ran out.
int store_registers(regex_t *buffer, re_registers *regs, const matcher &m, long start,
                    long end) {
  if (!regs || buffer->no_sub)
    return 0;
  size_t need = buffer->re_nsub + 1;
  if (need > UINT_MAX)
    return -2;
  if (buffer->regs_allocated == REGS_UNALLOCATED) {
    regs->start = static_cast<regoff_t *>(malloc(need * sizeof(regoff_t)));
    regs->end = static_cast<regoff_t *>(malloc(need * sizeof(regoff_t)));
    if (!regs->start || !regs->end) {
      free(regs->start);
      free(regs->end);
      regs->start = regs->end = nullptr;
      regs->num_regs = 0;
      return -2;
    }
    regs->num_regs = static_cast<unsigned>(need);
    buffer->regs_allocated = REGS_REALLOCATE;
  } else if (buffer->regs_allocated == REGS_REALLOCATE && regs->num_regs < need) {
    void *starts = realloc(regs->start, need * sizeof(regoff_t));
    if (!starts)
      return -2;
    regs->start = static_cast<regoff_t *>(starts);
    void *ends = realloc(regs->end, need * sizeof(regoff_t));
    if (!ends)
      return -2;
    regs->end = static_cast<regoff_t *>(ends);
    regs->num_regs = static_cast<unsigned>(need);
  }
  for (unsigned i = 0; i < regs->num_regs; i++) {
    if (i == 0) {
      regs->start[0] = static_cast<regoff_t>(start);
      regs->end[0] = static_cast<regoff_t>(end);
    } else if (i <= m.ngroups) {
      regs->start[i] = m.best_start[i];
      regs->end[i] = m.best_end[i];
    } else {
      regs->start[i] = regs->end[i] = -1;
    }
  }
  return 0;
}

// What a forward search can tell of start positions without the matcher.
struct forward_skips {
  long last;
  // Null, or the fastmap and the end of the positions whose byte it tells.
  const char *fastmap;
  long fastmap_end;
  // Whether a match begins at the start or after a newline only.
  bool line_starts;
};

// The first position from POS before END whose byte is in FASTMAP, or END.
long next_in_fastmap(const matcher &m, const char *fastmap, long pos, long end) {
  const unsigned char *text = m.sub.text;
  if (m.sub.translate) {
    while (pos < end && !fastmap[m.sub.translate[text[pos]]])
      pos++;
  } else {
    while (pos < end && !fastmap[text[pos]])
      pos++;
  }
  return pos;
}

// The first position from POS up to the last one where a match may begin,
// or -1.
long next_start(const matcher &m, const forward_skips &k, long pos) {
  for (;;) {
    if (k.line_starts && pos > 0 && m.sub.text[pos - 1] != '\n') {
      if (pos >= k.last)
        return -1;
      const void *newline =
          memchr(m.sub.text + pos, '\n', static_cast<size_t>(k.last - pos));
      if (!newline)
        return -1;
      pos = static_cast<const unsigned char *>(newline) - m.sub.text + 1;
    }
    if (!k.fastmap)
      return pos;
    pos = next_in_fastmap(m, k.fastmap, pos, k.fastmap_end);
    if (pos >= k.fastmap_end)
      return -1;
    if (!k.line_starts || pos == 0 || m.sub.text[pos - 1] == '\n')
      return pos;
  }
}

// Whether a match may begin at POS, by the fastmap and the first filter.
bool worth_trying(const run &r, const char *fastmap, bool can_be_null, long pos) {
  const matcher &m = r.m;
  if (fastmap && !can_be_null && !(pos < m.sub.stop && fastmap[tr(m, m.sub.text[pos])]))
    return false;
  return !r.filter || pos + 1 >= m.sub.stop || may_begin(m, *r.filter, pos);
}

// The start positions of a forward search.
struct candidates {
  const run *r;
  forward_skips skips;
  const char *fastmap;
  bool can_be_null;
  long last;
};

// The first start position from POS worth trying, or -1.
long next_candidate(const candidates &c, long pos) {
  for (;; pos++) {
    pos = next_start(c.r->m, c.skips, pos);
    if (pos < 0)
      return -1;
    if (worth_trying(*c.r, c.fastmap, c.can_be_null, pos))
      return pos;
    if (pos >= c.last)
      return -1;
  }
}

long next_candidate_of(const void *c, long pos) {
  return next_candidate(*static_cast<const candidates *>(c), pos);
}

long only_start(const void *start, long pos) {
  return pos == *static_cast<const long *>(start) ? pos : -1;
}

// After an attempt at FROM gave way: finds the leftmost-longest match from
// FROM by the reach pass, then runs the matcher from its start up to its
// end, pruning explored states from the outset, to fill the registers.
// Returns the end (the start in *START), -1 or -2; or kGaveWay when the
// reach pass could not run, with *START where backtracking must go on.
long locate(run &r, long from, long last, long (*next)(const void *, long),
            const void *context, long *start) {
  matcher &m = r.m;
  // What the attempt cut short left behind.
  reset_memo(m);
  clear_loops(m);
  m.reach_limit = -1;
  *start = from;
  long first, end;
  if (!re_find_reach(m.prog, m.used, m.sub, from, last, next, context, &first, &end))
    return kGaveWay;
  if (first < 0)
    return -1;
  long stop = m.sub.stop;
  m.sub.stop = end;
  m.memo_from = first;
  m.memo_to = end;
  m.memo_state = start_memo(m) ? 1 : -1;
  long found = attempt(m, first);
  m.sub.stop = stop;
  m.memo_from = 0;
  m.memo_to = m.sub.size;
  reset_memo(m);
  *start = first;
  if (found == end || found == -2)
    return found;
  // The two disagree (which they should not): trust the matcher.
  clear_loops(m);
  return kGaveWay;
}

} // namespace

int xre_search_2(regex_t *buffer, const char *string1, int size1, const char *string2,
                 int size2, int start, int range, re_registers *regs, int stop) {
  run r;
  int status = setup(r, buffer, string1, size1, string2, size2, stop);
  long total = r.m.sub.size;
  if (status == 0 && (start < 0 || start > total))
    status = -1;
  if (status != 0) {
    teardown(r);
    return status;
  }
  matcher &m = r.m;
  long last = static_cast<long>(start) + range;
  if (last < 0)
    last = 0;
  if (last > total)
    last = total;
  long first = start;
  // A pattern anchored at the subject's start can only match at 0.
  unsigned char op0 = m.used > kProgramHeader ? m.prog[kProgramHeader] : 0;
  if (m.used > kProgramHeader &&
      (op0 == OP_BEGBUF || (op0 == OP_BEGLINE && !m.sub.newline_anchor))) {
    if (first > 0 && last > 0) {
      teardown(r);
      return -1;
    }
    first = last = 0;
  }
  if (buffer->fastmap && !buffer->fastmap_accurate && xre_compile_fastmap(buffer) == -2) {
    teardown(r);
    return -2;
  }
  const char *fastmap = buffer->fastmap;
  bool can_be_null = buffer->can_be_null;
  long step = last >= first ? 1 : -1;
  forward_skips skips = {};
  if (step == 1) {
    skips.last = last;
    // A match needs a byte from the fastmap before the stop.
    if (fastmap && !can_be_null) {
      skips.fastmap = fastmap;
      skips.fastmap_end = last + 1 < m.sub.stop ? last + 1 : m.sub.stop;
    }
    skips.line_starts = op0 == OP_BEGLINE && m.sub.newline_anchor;
  }
  const candidates c = {&r, skips, fastmap, can_be_null, last};
  bool may_reach = step == 1 && !m.has_backrefs;
  long attempts = 0;
  long end = -1;
  long pos = first;
  for (;; pos += step) {
    if (step == 1) {
      pos = next_start(m, skips, pos);
      if (pos < 0)
        break;
    }
    bool worth =
        !fastmap || can_be_null || (pos < m.sub.stop && fastmap[tr(m, m.sub.text[pos])]);
    if (worth && r.filter && pos + 1 < m.sub.stop)
      worth = may_begin(m, *r.filter, pos);
    if (worth) {
      if (++attempts == kAttemptsBeforeFilter)
        r.filter = build_filter(m);
      if (may_reach)
        m.reach_limit = kReachAfterSteps + kReachStepsPerByte * (pos - first);
      end = attempt(m, pos);
      if (end == kGaveWay) {
        // The reach pass settles the rest of the search.
        end = locate(r, pos, last, next_candidate_of, &c, &pos);
        if (end != kGaveWay)
          break;
        // Without it, backtracking goes on from there.
        may_reach = false;
        m.reach_limit = -1;
        end = attempt(m, pos);
      }
      if (end != -1)
        break;
    }
    if (pos == last)
      break;
  }
  int result = -1;
  if (end == -2)
    result = -2;
  else if (end >= 0)
    result = store_registers(buffer, regs, m, pos, end) == 0 ? static_cast<int>(pos) : -2;
  teardown(r);
  return result;
}

int xre_search(regex_t *buffer, const char *string, int size, int start, int range,
               re_registers *regs) {
  return xre_search_2(buffer, nullptr, 0, string, size, start, range, regs, size);
}

int xre_match_2(regex_t *buffer, const char *string1, int size1, const char *string2,
                int size2, int start, re_registers *regs, int stop) {
  run r;
  int status = setup(r, buffer, string1, size1, string2, size2, stop);
  if (status == 0 && (start < 0 || start > r.m.sub.size))
    status = -1;
  if (status == 0) {
    matcher &m = r.m;
    const long from = start;
    if (!m.has_backrefs)
      m.reach_limit = kReachAfterSteps;
    long end = attempt(m, from);
    if (end == kGaveWay) {
      long at;
      end = locate(r, from, from, only_start, &from, &at);
      if (end == kGaveWay) {
        m.reach_limit = -1;
        end = attempt(m, from);
      }
    }
    if (end < 0)
      status = static_cast<int>(end);
    else if (store_registers(buffer, regs, r.m, start, end) != 0)
      status = -2;
    else
      status = static_cast<int>(end - start);
  }
  teardown(r);
  return status;
}

int xre_match(regex_t *buffer, const char *string, int size, int start,
              re_registers *regs) {
  return xre_match_2(buffer, nullptr, 0, string, size, start, regs, size);
}

void xre_set_registers(regex_t *buffer, re_registers *regs, unsigned num_regs,
                       regoff_t *starts, regoff_t *ends) {
  if (num_regs > 0) {
    buffer->regs_allocated = REGS_REALLOCATE;
    regs->num_regs = num_regs;
    regs->start = starts;
    regs->end = ends;
  } else {
    buffer->regs_allocated = REGS_UNALLOCATED;
    regs->num_regs = 0;
    regs->start = regs->end = nullptr;
  }
}

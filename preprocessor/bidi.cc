// Bidirectional contexts. One process-wide stack: it is emptied at every
// close point, so no context spans two literals, comments or lines.
#include "preprocessor/bidi.h"

#include <cstring>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/locations/rich_location.h"
#include "preprocessor/locations/semi_embedded_vec.h"
#include "support/fancy_abort.h"
#include "support/safe_ctype.h"

namespace bidi {
namespace {

// One open embedding, override or isolate; LRM and RLM never get an entry.
struct context {
  location_t loc;
  kind k;
  // True for LRE, RLE, LRO and RLO, false for the isolates: it picks which pop character closes
  // this context.
  bool closed_by_pdf;
  // Whether the opener was written as an escape rather than raw UTF-8; compared when the context
  // closes.
  bool opened_by_ucn;
};

// A function-local static, built on first use, shared by every reader and every buffer.
semi_embedded_vec<context, 16> &stack() {
  static semi_embedded_vec<context, 16> vec;
  return vec;
}

kind pop_kind_at(int index) {
  return stack()[index].closed_by_pdf ? kind::PDF : kind::PDI;
}

} // namespace

// Text for diagnostics; NONE, or any value outside the enumerators, reaches the abort.
const char *to_str(kind k) {
  switch (k) {
  case kind::LRE:
    return "U+202A (LEFT-TO-RIGHT EMBEDDING)";
  case kind::RLE:
    return "U+202B (RIGHT-TO-LEFT EMBEDDING)";
  case kind::LRO:
    return "U+202D (LEFT-TO-RIGHT OVERRIDE)";
  case kind::RLO:
    return "U+202E (RIGHT-TO-LEFT OVERRIDE)";
  case kind::LRI:
    return "U+2066 (LEFT-TO-RIGHT ISOLATE)";
  case kind::RLI:
    return "U+2067 (RIGHT-TO-LEFT ISOLATE)";
  case kind::FSI:
    return "U+2068 (FIRST STRONG ISOLATE)";
  case kind::PDF:
    return "U+202C (POP DIRECTIONAL FORMATTING)";
  case kind::PDI:
    return "U+2069 (POP DIRECTIONAL ISOLATE)";
  case kind::LRM:
    return "U+200E (LEFT-TO-RIGHT MARK)";
  case kind::RLM:
    return "U+200F (RIGHT-TO-LEFT MARK)";
  case kind::NONE:
    break;
  }
  fancy_abort(__FILE__, __LINE__, __func__);
}

// Example: with [RLI, LRE] open the result is PDF, the closer of the top entry; with nothing open
// it is NONE.
kind current_ctx() {
  int n = stack().count();
  return n ? pop_kind_at(n - 1) : kind::NONE;
}

int depth() { return stack().count(); }
location_t context_loc(int i) { return stack()[i].loc; }
// Both read the top entry and need a non-empty stack; callers test depth or current_ctx first.
bool current_ctx_ucn_p() { return stack()[stack().count() - 1].opened_by_ucn; }
location_t current_ctx_loc() { return stack()[stack().count() - 1].loc; }

void on_close() { stack().truncate(0); }

void on_char(kind k, bool ucn, location_t loc) {
  switch (k) {
  case kind::NONE:
  case kind::LRM:
  case kind::RLM:
    return;
  case kind::LRE:
  case kind::RLE:
  case kind::LRO:
  case kind::RLO:
    stack().push({loc, k, true, ucn});
    return;
  case kind::LRI:
  case kind::RLI:
  case kind::FSI:
    stack().push({loc, k, false, ucn});
    return;
  // A PDF pops only an embedding or override on top; one arriving while an isolate is on top
  // changes nothing.
  case kind::PDF:
    if (current_ctx() == kind::PDF)
      stack().truncate(stack().count() - 1);
    return;
  // A PDI pops the nearest isolate and everything above it: [RLI, LRE] plus PDI truncates at 0 and
  // leaves nothing; with no isolate open the stack is unchanged.
  case kind::PDI:
    for (int i = stack().count() - 1; i >= 0; i--)
      if (!stack()[i].closed_by_pdf) {
        stack().truncate(i);
        break;
      }
    return;
  }
  fancy_abort(__FILE__, __LINE__, __func__);
}

namespace {

// Labels the end of the context and each open context with its kind.
class custom_range_label : public range_label {
public:
  // Range 0 is the close point; range i from 1 up labels stack entry i-1, the order in which
  // maybe_warn_bidi_on_close adds them.
  label_string get_text(unsigned range_idx) const override {
    if (range_idx == 0)
      return {const_cast<char *>("end of bidirectional context"), false};
    return {const_cast<char *>(to_str(stack()[static_cast<int>(range_idx) - 1].k)),
            false};
  }
};

} // namespace
} // namespace bidi

// Columns are 1-based: START 4 bytes into the line with LENGTH 3 gives columns 5 to 7; LENGTH 0 or
// 1 gives one point at column 5.
location_t get_location_for_byte_range_in_cur_line(cpp_reader *pfile,
                                                   const unsigned char *start,
                                                   unsigned int length) {
  const unsigned char *base = pfile->buffer->line_base;
  unsigned int col = static_cast<unsigned int>(start - base) + 1;
  location_t first = linemap_position_for_column(pfile->line_table, col);
  unsigned int last_col = col + (length ? length - 1 : 0);
  if (last_col == col)
    return first;
  location_t last = linemap_position_for_column(pfile->line_table, last_col);
  return pfile->line_table->make_location(first, first, last);
}

// P[0] is already the lead byte; only P[1] and P[2] pick the kind, and LOC is written only on a
// match.
bidi::kind get_bidi_utf8(cpp_reader *pfile, const unsigned char *p, location_t *loc) {
  bidi::kind k = bidi::kind::NONE;
  if (p[1] == 0x80) {
    switch (p[2]) {
    case 0xaa:
      k = bidi::kind::LRE;
      break;
    case 0xab:
      k = bidi::kind::RLE;
      break;
    case 0xac:
      k = bidi::kind::PDF;
      break;
    case 0xad:
      k = bidi::kind::LRO;
      break;
    case 0xae:
      k = bidi::kind::RLO;
      break;
    case 0x8e:
      k = bidi::kind::LRM;
      break;
    case 0x8f:
      k = bidi::kind::RLM;
      break;
    }
  } else if (p[1] == 0x81) {
    switch (p[2]) {
    case 0xa6:
      k = bidi::kind::LRI;
      break;
    case 0xa7:
      k = bidi::kind::RLI;
      break;
    case 0xa8:
      k = bidi::kind::FSI;
      break;
    case 0xa9:
      k = bidi::kind::PDI;
      break;
    }
  }
  if (k != bidi::kind::NONE)
    *loc = get_location_for_byte_range_in_cur_line(pfile, p, 3);
  return k;
}

namespace {

// The first three characters must equal the table text exactly and only the fourth is lowered:
// "202E" gives RLO, as does "202e".
bidi::kind four_digits(const unsigned char *p) {
  // clang-format off
  static const struct { const char *digits; bidi::kind k; } table[] = {
      {"202a", bidi::kind::LRE}, {"202b", bidi::kind::RLE}, {"202c", bidi::kind::PDF},
      {"202d", bidi::kind::LRO}, {"202e", bidi::kind::RLO}, {"2066", bidi::kind::LRI},
      {"2067", bidi::kind::RLI}, {"2068", bidi::kind::FSI}, {"2069", bidi::kind::PDI},
      {"200e", bidi::kind::LRM}, {"200f", bidi::kind::RLM},
  };
  // clang-format on
  for (const auto &e : table)
    if (p[0] == e.digits[0] && p[1] == e.digits[1] && p[2] == e.digits[2] &&
        TOLOWER(p[3]) == e.digits[3])
      return e.k;
  return bidi::kind::NONE;
}

} // namespace

bidi::kind get_bidi_ucn_1(const unsigned char *p, bool is_U, const unsigned char **end) {
  if (is_U) {
    // The line's newline stops the comparison before the text's end.
    if (p[0] != '0' || p[1] != '0' || p[2] != '0' || p[3] != '0')
      return bidi::kind::NONE;
    *end = p + 8;
    return four_digits(p + 4);
  }
  if (*p == '{') {
    p++;
    // Leading zeros are skipped: "{00202e}" leaves P at "202e}", which gives RLO with *END after
    // the brace.
    while (*p == '0')
      p++;
    // Exactly four digits starting "20" must precede the brace, so "{2020e}" fails.
    if (p[0] != '2' || p[1] != '0' || !ISXDIGIT(p[2]) || !ISXDIGIT(p[3]) || p[4] != '}')
      return bidi::kind::NONE;
    *end = p + 5;
    return four_digits(p);
  }
  *end = p + 4;
  return four_digits(p);
}

// P points after "\N"; the braces belong to each name and the match is case-sensitive, so
// "{left-to-right mark}" gives NONE.
bidi::kind get_bidi_named(cpp_reader *pfile, const unsigned char *p, location_t *loc) {
  // clang-format off
  static const struct { const char *name; bidi::kind k; } table[] = {
      {"{LEFT-TO-RIGHT MARK}", bidi::kind::LRM},
      {"{LEFT-TO-RIGHT EMBEDDING}", bidi::kind::LRE},
      {"{LEFT-TO-RIGHT OVERRIDE}", bidi::kind::LRO},
      {"{LEFT-TO-RIGHT ISOLATE}", bidi::kind::LRI},
      {"{RIGHT-TO-LEFT MARK}", bidi::kind::RLM},
      {"{RIGHT-TO-LEFT EMBEDDING}", bidi::kind::RLE},
      {"{RIGHT-TO-LEFT OVERRIDE}", bidi::kind::RLO},
      {"{RIGHT-TO-LEFT ISOLATE}", bidi::kind::RLI},
      {"{POP DIRECTIONAL FORMATTING}", bidi::kind::PDF},
      {"{POP DIRECTIONAL ISOLATE}", bidi::kind::PDI},
      {"{FIRST STRONG ISOLATE}", bidi::kind::FSI},
  };
  // clang-format on
  for (const auto &e : table) {
    size_t n = strlen(e.name);
    // A mismatch, at the latest the line's newline, ends the comparison.
    size_t i = 0;
    while (i < n && p[i] == static_cast<unsigned char>(e.name[i]))
      i++;
    // The location starts at the backslash, two bytes before P, and covers the name with its "\N".
    if (i == n) {
      *loc = get_location_for_byte_range_in_cur_line(pfile, p - 2,
                                                     static_cast<unsigned int>(n + 2));
      return e.k;
    }
  }
  return bidi::kind::NONE;
}

// Warns depending on the bits of bidi_warning_level and then always updates the stack; a NONE kind
// returns before either.
void maybe_warn_bidi_on_char(cpp_reader *pfile, bidi::kind k, bool ucn, location_t loc) {
  if (k == bidi::kind::NONE)
    return;
  unsigned char level = pfile->opts.bidi_warning_level;
  if (level & 3) {
    // K closes the top context, so no warning, except at level 5 when the closer and the opener
    // differ in being an escape.
    if (k == bidi::current_ctx()) {
      if (level == 5 && ucn != bidi::current_ctx_ucn_p()) {
        rich_location rich(pfile->line_table, loc);
        rich.add_range(bidi::current_ctx_loc(), RANGE_WITHOUT_CARET);
        cpp_warning_at(pfile, REASON_BIDI_CHARS, &rich,
                       "UTF-8 vs UCN mismatch when closing a context by \"%s\"",
                       bidi::to_str(k));
      }
    } else if ((level & 2) && (!ucn || (level & 4))) {
      // Bit 2 enables these warnings; a character written as an escape also needs bit 4. LRM and
      // RLM always land here, as current_ctx never returns them.
      rich_location rich(pfile->line_table, loc);
      // A PDF or PDI that does not close the top entry is reported, though for a PDI on_char may
      // still pop an isolate lower down.
      if (k == bidi::kind::PDF || k == bidi::kind::PDI)
        cpp_warning_at(pfile, REASON_BIDI_CHARS, &rich,
                       "\"%s\" is closing an unopened context", bidi::to_str(k));
      else
        cpp_warning_at(pfile, REASON_BIDI_CHARS, &rich,
                       "found problematic Unicode character \"%s\"", bidi::to_str(k));
    }
  }
  bidi::on_char(k, ucn, loc);
}

// Called at a close point: reports contexts still open when bit 1 is set, counting an
// escape-opened top context only with bit 4, then empties the stack either way.
void maybe_warn_bidi_on_close(cpp_reader *pfile, const unsigned char *pos) {
  unsigned char level = pfile->opts.bidi_warning_level;
  if (bidi::depth() && (level & 1) && (!bidi::current_ctx_ucn_p() || (level & 4))) {
    static const bidi::custom_range_label label;
    location_t loc = linemap_position_for_column(
        pfile->line_table, static_cast<unsigned int>(pos - pfile->buffer->line_base));
    rich_location rich(pfile->line_table, loc, &label);
    for (int i = 0; i < bidi::depth(); i++)
      rich.add_range(bidi::context_loc(i), RANGE_WITHOUT_CARET, &label);
    if (bidi::depth() > 1)
      cpp_warning_at(pfile, REASON_BIDI_CHARS, &rich,
                     "unpaired UTF-8 bidirectional control characters detected");
    else
      cpp_warning_at(pfile, REASON_BIDI_CHARS, &rich,
                     "unpaired UTF-8 bidirectional control character detected");
  }
  bidi::on_close();
}

// Returns where scanning resumes: past the whole control character or escape when one is found,
// otherwise P + 1.
const unsigned char *bidi_check_at(cpp_reader *pfile, const unsigned char *p) {
  location_t loc;
  if (*p == 0xe2) {
    bidi::kind k = get_bidi_utf8(pfile, p, &loc);
    if (k != bidi::kind::NONE) {
      maybe_warn_bidi_on_char(pfile, k, false, loc);
      return p + 3;
    }
  } else if (*p == '\\' && (p[1] == 'u' || p[1] == 'U')) {
    const unsigned char *end = p + 2;
    bidi::kind k = get_bidi_ucn_1(p + 2, p[1] == 'U', &end);
    if (k != bidi::kind::NONE) {
      loc = get_location_for_byte_range_in_cur_line(pfile, p,
                                                    static_cast<unsigned int>(end - p));
      maybe_warn_bidi_on_char(pfile, k, true, loc);
      return end;
    }
  } else if (*p == '\\' && p[1] == 'N') {
    bidi::kind k = get_bidi_named(pfile, p + 2, &loc);
    if (k != bidi::kind::NONE) {
      maybe_warn_bidi_on_char(pfile, k, true, loc);
      const unsigned char *end = p + 2;
      // The matched name ends in '}', so this stops inside it.
      while (*end != '}')
        end++;
      return end + 1;
    }
  }
  return p + 1;
}

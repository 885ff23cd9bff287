// Execution paths: the meaning vocabulary, the interprocedural test and the
// simple path that formats its event descriptions.
#include "diagnostics/diagnostic_path.h"

#include <cstdlib>

#include "diagnostics/pretty_print.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// ORDER MEANING
static const char *const verb_texts[] = {nullptr, "acquire", "release", "enter", "exit",
                                         "call",  "return",  "branch",  "danger"};
static const char *const noun_texts[] = {nullptr, "taint",  "sensitive", "function",
                                         "lock",  "memory", "resource"};
static const char *const property_texts[] = {nullptr, "true", "false"};

// The template parameter N is deduced from the table passed in, so the assertion bounds V by that
// table's length: verb_texts has 9 entries, so 8 gives "danger" and 9 fails the check. Slot 0 of
// every table is null, which makes each *_unknown value come back as null.
template <size_t N>
static const char *meaning_text(const char *const (&texts)[N], int v) {
  tolvar_assert(v >= 0 && static_cast<size_t>(v) < N);
  return texts[v];
}

const char *diagnostic_event::meaning::maybe_get_verb_str(int v) {
  return meaning_text(verb_texts, v);
}

const char *diagnostic_event::meaning::maybe_get_noun_str(int n) {
  return meaning_text(noun_texts, n);
}

const char *diagnostic_event::meaning::maybe_get_property_str(int p) {
  return meaning_text(property_texts, p);
}

// Fields whose text is null are skipped, and the comma flag puts ", " only between printed fields.
// For example, verb call, noun unknown and property true print verb and property only, with one
// separator between them.
void diagnostic_event::meaning::dump_to_pp(pretty_printer *pp) const {
  bool need_comma = false;
  pp_character(pp, '{');
  auto field = [&](const char *label, const char *text) {
    if (!text)
      return;
    if (need_comma)
      pp_string(pp, ", ");
    // LABEL is itself the format string, and its %qs directive receives TEXT.
    pp_printf(pp, label, text);
    need_comma = true;
  };
  field("verb: %qs", maybe_get_verb_str(m_verb));
  field("noun: %qs", maybe_get_noun_str(m_noun));
  field("property: %qs", maybe_get_property_str(m_property));
  pp_character(pp, '}');
}

// A depth of zero or less with a null function does not count. OUT_IDX is left untouched when the
// result is false.
bool diagnostic_path::get_first_event_in_a_function(unsigned *out_idx) const {
  for (unsigned i = 0; i < num_events(); i++) {
    const diagnostic_event &event = get_event(i);
    if (event.get_fndecl() || event.get_stack_depth() > 0) {
      *out_idx = i;
      return true;
    }
  }
  return false;
}

// Events before the first one in a function are ignored. For example, (null,0), (f,1), (f,1) takes
// index 1 as the first and finds no change, so the result is false; appending (g,2) makes it true.
bool diagnostic_path::interprocedural_p() const {
  unsigned first;
  if (!get_first_event_in_a_function(&first))
    return false;
  const diagnostic_event &first_event = get_event(first);
  void *first_fndecl = first_event.get_fndecl();
  int first_depth = first_event.get_stack_depth();
  for (unsigned i = first + 1; i < num_events(); i++) {
    const diagnostic_event &event = get_event(i);
    if (event.get_fndecl() != first_fndecl || event.get_stack_depth() != first_depth)
      return true;
  }
  return false;
}

// DESC is copied, so the caller's buffer may be reused at once. The destructor frees the copy.
simple_diagnostic_event::simple_diagnostic_event(location_t loc, void *fndecl, int depth,
                                                 const char *desc, unsigned thread_id)
    : m_loc(loc), m_fndecl(fndecl), m_depth(depth), m_desc(xstrdup(desc)),
      m_thread_id(thread_id) {}

simple_diagnostic_event::~simple_diagnostic_event() { free(m_desc); }

// Adding "main" here is what makes thread id 0, which add_event uses, exist in every simple path.
simple_diagnostic_path::simple_diagnostic_path(pretty_printer *event_printer)
    : m_event_pp(event_printer) {
  add_thread("main");
}

// The path owns every event and thread it created and deletes them with itself.
simple_diagnostic_path::~simple_diagnostic_path() {
  for (simple_diagnostic_event *event : m_events)
    delete event;
  for (simple_diagnostic_thread *thread : m_threads)
    delete thread;
}

// Ids are indices into m_threads. The first call after construction returns 1, because "main"
// holds 0.
unsigned simple_diagnostic_path::add_thread(const char *name) {
  m_threads.safe_push(new simple_diagnostic_thread(name));
  return m_threads.length() - 1;
}

diagnostic_event_id_t simple_diagnostic_path::add_event(location_t loc, void *fndecl,
                                                        int depth, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  diagnostic_event_id_t id = add_event_va(0, loc, fndecl, depth, fmt, &ap);
  va_end(ap);
  return id;
}

diagnostic_event_id_t simple_diagnostic_path::add_thread_event(unsigned thread_id,
                                                               location_t loc,
                                                               void *fndecl, int depth,
                                                               const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  diagnostic_event_id_t id = add_event_va(thread_id, loc, fndecl, depth, fmt, &ap);
  va_end(ap);
  return id;
}

diagnostic_event_id_t simple_diagnostic_path::add_event_va(unsigned thread_id,
                                                           location_t loc, void *fndecl,
                                                           int depth, const char *fmt,
                                                           va_list *ap) {
  // The printer is shared, so its output area is emptied before formatting. Otherwise earlier text
  // would prefix the description.
  pretty_printer *pp = m_event_pp;
  pp_clear_output_area(pp);
  // A scratch location: the description has no place of its own, and %m
  // must not report whatever errno happens to hold.
  rich_location richloc(nullptr, NO_LOCATION);
  text_info ti(fmt, ap, 0, nullptr, &richloc);
  pp_format(pp, &ti);
  pp_output_formatted_text(pp);
  // The event copies the formatted text before the clear below discards it.
  m_events.safe_push(
      new simple_diagnostic_event(loc, fndecl, depth, pp_formatted_text(pp), thread_id));
  pp_clear_output_area(pp);
  // The id is the event's 0-based index in m_events.
  return m_events.length() - 1;
}

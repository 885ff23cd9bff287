// Execution paths attached to a diagnostic: events with locations, stack
// depths and threads, and a simple path built from formatted descriptions.
#ifndef DIAGNOSTICS_DIAGNOSTIC_PATH_H
#define DIAGNOSTICS_DIAGNOSTIC_PATH_H

#include <cstdarg>

#include "preprocessor/locations/line_map.h"
#include "preprocessor/locations/rich_location.h"
#include "support/vec.h"

class logical_location;
class pretty_printer;
class sarif_object;

// An event number; printed 1-based by the event-number directive.
typedef int diagnostic_event_id_t;

class diagnostic_event {
public:
  // ORDER MEANING: the texts of diagnostic_path.cc follow these.
  enum verb {
    VERB_unknown = 0,
    VERB_acquire = 1,
    VERB_release = 2,
    VERB_enter = 3,
    VERB_exit = 4,
    VERB_call = 5,
    VERB_return = 6,
    VERB_branch = 7,
    VERB_danger = 8
  };
  enum noun {
    NOUN_unknown = 0,
    NOUN_taint = 1,
    NOUN_sensitive = 2,
    NOUN_function = 3,
    NOUN_lock = 4,
    NOUN_memory = 5,
    NOUN_resource = 6
  };
  enum property { PROPERTY_unknown = 0, PROPERTY_true = 1, PROPERTY_false = 2 };

  // What the event means, in words a reader of SARIF can sort by.
  struct meaning {
    meaning() = default;
    meaning(verb v, noun n = NOUN_unknown, property p = PROPERTY_unknown)
        : m_verb(v), m_noun(n), m_property(p) {}

    // "{verb: 'call', noun: 'function'}"; "{}" when nothing is known.
    void dump_to_pp(pretty_printer *pp) const;

    // Null for unknown; a value outside the enumeration is a fault.
    static const char *maybe_get_verb_str(int v);
    static const char *maybe_get_noun_str(int n);
    static const char *maybe_get_property_str(int p);

    int m_verb = VERB_unknown;
    int m_noun = NOUN_unknown;
    int m_property = PROPERTY_unknown;
  };

  virtual ~diagnostic_event() {}
  virtual location_t get_location() const = 0;
  // The function the event is in; opaque here, may be null.
  virtual void *get_fndecl() const = 0;
  virtual int get_stack_depth() const = 0;
  virtual label_string get_desc(bool can_colorize) const = 0;
  virtual const logical_location *get_logical_location() const = 0;
  virtual meaning get_meaning() const = 0;
  virtual unsigned get_thread_id() const = 0;
  virtual void maybe_add_sarif_properties(sarif_object &thread_flow_loc_obj) const {}
};

class diagnostic_thread {
public:
  virtual ~diagnostic_thread() {}
  virtual label_string get_name(bool can_colorize) const = 0;
};

class diagnostic_path {
public:
  virtual ~diagnostic_path() {}
  virtual unsigned num_events() const = 0;
  virtual const diagnostic_event &get_event(int idx) const = 0;
  virtual unsigned num_threads() const = 0;
  virtual const diagnostic_thread &get_thread(unsigned idx) const = 0;

  // The first event with a function or a nonzero depth.
  bool get_first_event_in_a_function(unsigned *out_idx) const;
  // Whether the events change function or depth after that first one.
  bool interprocedural_p() const;
};

class simple_diagnostic_event : public diagnostic_event {
public:
  simple_diagnostic_event(location_t loc, void *fndecl, int depth, const char *desc,
                          unsigned thread_id = 0);
  ~simple_diagnostic_event() override;
  simple_diagnostic_event(const simple_diagnostic_event &) = delete;
  simple_diagnostic_event &operator=(const simple_diagnostic_event &) = delete;

  location_t get_location() const override { return m_loc; }
  void *get_fndecl() const override { return m_fndecl; }
  int get_stack_depth() const override { return m_depth; }
  label_string get_desc(bool) const override { return {m_desc, false}; }
  const logical_location *get_logical_location() const override { return nullptr; }
  meaning get_meaning() const override { return meaning(); }
  unsigned get_thread_id() const override { return m_thread_id; }

private:
  location_t m_loc;
  void *m_fndecl;
  int m_depth;
  char *m_desc;
  unsigned m_thread_id;
};

// Keeps the caller's name text, which must outlive the thread.
class simple_diagnostic_thread : public diagnostic_thread {
public:
  explicit simple_diagnostic_thread(const char *name) : m_name(name) {}
  label_string get_name(bool) const override {
    return {const_cast<char *>(m_name), false};
  }

private:
  const char *m_name;
};

class simple_diagnostic_path : public diagnostic_path {
public:
  // Descriptions are formatted with EVENT_PRINTER; thread 0 is "main".
  explicit simple_diagnostic_path(pretty_printer *event_printer);
  ~simple_diagnostic_path() override;
  simple_diagnostic_path(const simple_diagnostic_path &) = delete;
  simple_diagnostic_path &operator=(const simple_diagnostic_path &) = delete;

  unsigned num_events() const override { return m_events.length(); }
  const diagnostic_event &get_event(int idx) const override { return *m_events[idx]; }
  unsigned num_threads() const override { return m_threads.length(); }
  const diagnostic_thread &get_thread(unsigned idx) const override {
    return *m_threads[idx];
  }

  unsigned add_thread(const char *name);
  // Each returns the new event's index.
  diagnostic_event_id_t add_event(location_t loc, void *fndecl, int depth,
                                  const char *fmt, ...);
  diagnostic_event_id_t add_thread_event(unsigned thread_id, location_t loc, void *fndecl,
                                         int depth, const char *fmt, ...);

private:
  diagnostic_event_id_t add_event_va(unsigned thread_id, location_t loc, void *fndecl,
                                     int depth, const char *fmt, va_list *ap);

  auto_vec<simple_diagnostic_thread *> m_threads;
  auto_vec<simple_diagnostic_event *> m_events;
  pretty_printer *m_event_pp;
};

#endif

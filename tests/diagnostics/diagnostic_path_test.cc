// Tests of execution paths: the simple path, the interprocedural test, the
// meaning vocabulary and the text form of a path.
#include "diagnostics/diagnostic_path.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "diagnostic_test_fixture.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_text_format.h"
#include "diagnostics/pretty_print.h"
#include "diagnostics/source_location.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

// A new path starts with one thread, named "main", and no events. add_event puts an event on
// thread 0 and add_thread_event puts one on the given thread, and both return the event's index in
// one sequence shared by all threads. So the event on thread 1 gets index 1, not 0.
TEST(SimplePathTest, StartsWithMainThreadAndNumbersEvents) {
  pretty_printer pp;
  simple_diagnostic_path path(&pp);
  EXPECT_EQ(path.num_threads(), 1u);
  EXPECT_EQ(path.num_events(), 0u);
  EXPECT_STREQ(path.get_thread(0).get_name(false).text, "main");

  EXPECT_EQ(path.add_event(NO_LOCATION, nullptr, 0, "first %i", 1), 0);
  EXPECT_EQ(path.add_thread("other"), 1u);
  // %qs quotes its argument, so "x" appears in the description as 'x'.
  EXPECT_EQ(path.add_thread_event(1, NO_LOCATION, nullptr, 0, "second %qs", "x"), 1);
  EXPECT_EQ(path.num_events(), 2u);
  EXPECT_STREQ(path.get_event(0).get_desc(false).text, "first 1");
  EXPECT_STREQ(path.get_event(1).get_desc(false).text, "second 'x'");
  EXPECT_EQ(path.get_event(1).get_thread_id(), 1u);
  // The label does not own its text, so whoever reads the description frees nothing.
  EXPECT_FALSE(path.get_event(0).get_desc(false).owned);
  // The event printer is left empty for whoever uses it next.
  EXPECT_STREQ(pp_formatted_text(&pp), "");
}

// With errno set to ENOENT before the call, %m still gives "Success", so an event description does
// not read the current errno.
TEST(SimplePathTest, PercentMIgnoresErrno) {
  pretty_printer pp;
  simple_diagnostic_path path(&pp);
  errno = ENOENT;
  path.add_event(NO_LOCATION, nullptr, 0, "%m");
  EXPECT_STREQ(path.get_event(0).get_desc(false).text, "Success");
}

// Each case builds a fresh path from (function, depth) pairs. Events that all lie outside
// functions at depth 0 have no first event in a function. With no functions and depths 0, 1 and 2,
// the first such event is index 1, and the path is interprocedural. Two events in the same
// function at one depth are not interprocedural, but two different functions are.
TEST(SimplePathTest, InterproceduralWhenFunctionOrDepthChanges) {
  int f, g;
  struct event_shape {
    void *fndecl;
    int depth;
  };
  struct {
    const char *name;
    std::vector<event_shape> events;
    bool has_first;
    unsigned first;
    bool interprocedural;
  } cases[] = {
      // clang-format off
      {"no events", {}, false, 0, false},
      {"outside functions", {{nullptr, 0}, {nullptr, 0}}, false, 0, false},
      {"deeper later", {{nullptr, 0}, {nullptr, 1}, {nullptr, 2}}, true, 1, true},
      {"same function", {{&f, 0}, {&f, 0}}, true, 0, false},
      {"other function", {{&f, 0}, {&g, 0}}, true, 0, true},
      // clang-format on
  };
  for (auto &c : cases) {
    pretty_printer pp;
    simple_diagnostic_path path(&pp);
    for (const event_shape &e : c.events)
      path.add_event(NO_LOCATION, e.fndecl, e.depth, "event");
    // The out-parameter starts at 99 and is checked only when true is returned, so a true result
    // that leaves it unwritten shows up as 99.
    unsigned first = 99;
    // Streaming the case name tags each failure, since all cases share one test.
    EXPECT_EQ(path.get_first_event_in_a_function(&first), c.has_first) << c.name;
    if (c.has_first)
      EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(path.interprocedural_p(), c.interprocedural) << c.name;
  }
}

// dump_to_pp prints only the known parts, in the order verb, noun, property, as a braced list
// separated by commas. A default meaning prints "{}", and with colour on, each value is wrapped in
// the bold sequence inside its quotes.
TEST(EventMeaningTest, DumpsKnownPartsInOrder) {
  using ev = diagnostic_event;
  struct {
    ev::meaning m;
    bool color;
    const char *text;
  } cases[] = {
      {ev::meaning(), false, "{}"},
      {ev::meaning(ev::VERB_unknown, ev::NOUN_lock), false, "{noun: 'lock'}"},
      {ev::meaning(ev::VERB_unknown, ev::NOUN_lock), true,
       "{noun: '\33[01m\33[Klock\33[m\33[K'}"},
      {ev::meaning(ev::VERB_danger, ev::NOUN_resource, ev::PROPERTY_false), false,
       "{verb: 'danger', noun: 'resource', property: 'false'}"},
  };
  for (auto &c : cases) {
    pretty_printer pp;
    // Colour is a setting of the printer, so each case gets a fresh printer with its own setting.
    pp.show_color = c.color;
    c.m.dump_to_pp(&pp);
    EXPECT_STREQ(pp_formatted_text(&pp), c.text);
  }
  // The lookup functions each name a single value, and an unknown property gives nullptr rather
  // than a string.
  EXPECT_STREQ(ev::meaning::maybe_get_verb_str(ev::VERB_acquire), "acquire");
  EXPECT_STREQ(ev::meaning::maybe_get_noun_str(ev::NOUN_taint), "taint");
  EXPECT_EQ(ev::meaning::maybe_get_property_str(ev::PROPERTY_unknown), nullptr);
}

// ---- The text form ----

class PathTextTest : public DiagnosticTest {
protected:
  // Standard error is captured around print_path_as_text on the global context, so each call
  // returns only the text it produced.
  std::string print(const diagnostic_path &path) {
    capture();
    print_path_as_text(global_dc, &path);
    return captured();
  }
};

// Events with a location print as "t.c:line:", and those without one print as the program name.
// The table is a local, so the global line_table is reset to nullptr before the test ends.
TEST_F(PathTextTest, OneLinePerEventThreadByThread) {
  one_file_line_table table("t.c", 0, 100);
  line_table = &table.set;
  pretty_printer pp;
  simple_diagnostic_path path(&pp);
  path.add_event(table.pos(3, 5), nullptr, 0, "enter %qs", "f");
  path.add_event(table.pos(4, 2), nullptr, 1, "call");
  path.add_event(NO_LOCATION, nullptr, 2, "deep");

  // PATH_FORMAT_NONE prints nothing for any event.
  global_dc->path_format = PATH_FORMAT_NONE;
  EXPECT_EQ(print(path), "");

  // Each event gets its own line, numbered from 1 in the order it was added, with the kind prefix
  // "path: ".
  global_dc->path_format = PATH_FORMAT_SEPARATE_EVENTS;
  EXPECT_EQ(print(path), "t.c:3: path: (1) enter 'f'\n"
                         "t.c:4: path: (2) call\n"
                         "tolvar: path: (3) deep\n");

  // Inline events are indented by two spaces plus two per depth: depth 0 gets two spaces and depth
  // 2 gets six. show_path_depths appends "[depth N]".
  global_dc->path_format = PATH_FORMAT_INLINE_EVENTS;
  global_dc->show_path_depths = true;
  EXPECT_EQ(print(path), "  t.c:3: path: (1) enter 'f' [depth 0]\n"
                         "    t.c:4: path: (2) call [depth 1]\n"
                         "      tolvar: path: (3) deep [depth 2]\n");

  // Once there is a second thread, each thread's events are headed by "Thread: 'name'", and
  // numbering continues across threads, so the worker's first event is (4).
  path.add_thread("worker");
  path.add_thread_event(1, table.pos(5, 1), nullptr, 0, "spawned");
  global_dc->show_path_depths = false;
  global_dc->path_format = PATH_FORMAT_SEPARATE_EVENTS;
  EXPECT_EQ(print(path), "Thread: 'main'\n"
                         "t.c:3: path: (1) enter 'f'\n"
                         "t.c:4: path: (2) call\n"
                         "tolvar: path: (3) deep\n"
                         "Thread: 'worker'\n"
                         "t.c:5: path: (4) spawned\n");
  line_table = nullptr;
}

// debug(&path) reports a "debug path" note and then prints the path through path_printer_callback,
// which is set here to print_path_as_text.
TEST_F(PathTextTest, DebugReportsThePathThroughThePrinter) {
  pretty_printer pp;
  simple_diagnostic_path path(&pp);
  path.add_event(NO_LOCATION, nullptr, 0, "only");
  global_dc->path_printer_callback = print_path_as_text;
  global_dc->path_format = PATH_FORMAT_SEPARATE_EVENTS;
  capture();
  debug(&path);
  EXPECT_EQ(captured(), "tolvar: note: debug path\n"
                        "tolvar: path: (1) only\n");
}

} // namespace

// The driver's own options: what each records as a switch (and whether it
// counts as accepted), and the state it changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver_options.h"
#include "driver/search_prefixes.h"
#include "options/option_state.h"
#include "tests/driver/start_up.h"
#include "tests/support/scratch_dir.h"

namespace {

// Each case pairs options with the switches they alone record; "" means they record none, as with
// -###, the -W and -X pass-throughs, -F's neighbours and the print queries, and -foffload=disable
// adds nothing beside -foffload=-fopt.
TEST(DriverOptions, WhatEachOptionRecords) {
  struct Case {
    std::vector<std::string> args;
    const char *switches;
  } cases[] = {
      {{"-###"}, ""},
      {{"-F", "fw", "-L", "lib"}, "Ffw;Llib;"},
      {{"-Wa,-x", "-Wp,-y", "-Wl,-z", "-Xassembler", "a", "-Xpreprocessor", "p"}, ""},
      {{"-Xlinker", "l", "-lm", "-x", "c"}, ""},
      {{"-o", "out"}, "o out;"},
      {{"-dumpbase", "b", "-dumpbase-ext", ".c", "-dumpdir", "d/"},
       "dumpbase b;dumpbase-ext .c;dumpdir d/;"},
      {{"-save-temps", "-save-temps=obj"}, "save-temps;save-temps=obj;"},
      {{"-fcompare-debug"}, "fcompare-debug=-gtoggle;"},
      {{"-fno-compare-debug"}, "fcompare-debug=;"},
      {{"-fcompare-debug=-O1"}, "fcompare-debug=-O1;"},
      {{"-foffload=-fopt", "-foffload=disable"}, "foffload-options=-fopt;"},
      {{"-fuse-ld=mold", "-gcodeview", "-static", "-pie"},
       "fuse-ld=mold;gcodeview;static;pie;"},
      {{"-print-libtolvar-file-name", "-print-search-dirs", "-pass-exit-codes",
        "-no-canonical-prefixes", "-time", "-wrapper", "w", "--no-sysroot-suffix"},
       ""},
      {{"-v", "-c", "-S", "-E", "-pipe", "-static-libtolvar", "--help"},
       "v;c;S;E;pipe;static-libtolvar;-help;"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    // The input file gives every command line something to compile, so no case ends at "no input
    // files".
    args.push_back("a.c");
    Outcome o = process(args, switches_text);
    // The platform's and the self spec's switches follow every case's own, so each case lists only
    // what its options add.
    EXPECT_EQ(o.report, c.switches + platform_switches + self_spec_switches)
        << testing::PrintToString(c.args) << o.err;
  }
}

TEST(DriverOptions, StateTheyChange) {
  ScratchDir dir;
  // The specs files are read while the specs are set up.
  std::string one = dir.write("one", ""), two = dir.write("two", "");
  // The lambda reads driver state after all options are handled, so the report shows the final
  // value of each field.
  Outcome o = process(
      {"-###", "-fuse-ld=kwobe", "-print-libtolvar-file-name", "-shared", "-static",
       "-specs=" + one, "-specs=" + two, "--sysroot=/sys", "-E", "-fwpa", "-c", "a.c"},
      [] {
        std::string specs;
        // The user_specs list is walked from its head; the expected "one,two," shows it keeps
        // command-line order.
        for (user_specs *u = dopts.user_specs_head; u; u = u->next)
          specs += std::string(u->filename) + ",";
        return std::to_string(dopts.verbose_only_flag) +
               std::to_string(global_options.opt_v) + " " + or_null(dopts.use_ld) + " " +
               or_null(dopts.print_file_name) + " " +
               std::to_string(dopts.any_link_options_p) + std::to_string(dopts.static_p) +
               " " + specs + " " + or_null(prefixes.target_system_root) +
               std::to_string(prefixes.target_system_root_changed) + " " +
               std::to_string(dopts.have_E) + " [" + or_null(dopts.wpa) + "]";
      });
  // Traced: "11" is verbose_only_flag from -### and opt_v; ".kwobe" comes from -fuse-ld=kwobe;
  // "11" is any_link_options_p and static_p; "/sys1" is the sysroot and its changed flag; "[]" is
  // an empty wpa after a bare -fwpa.
  EXPECT_EQ(o.report, "11 .kwobe libtolvar.a 11 " + one + "," + two + ", /sys1 1 []");
}

TEST(DriverOptions, SaveTempsOrder) {
  // Whichever form comes first, the flag ends at 2.
  auto flag = [] { return std::to_string(dumps.save_temps_flag); };
  // After processing every request is 2; -save-temps=cwd keeps the dump
  // prefix away from the -o directory.
  EXPECT_EQ(process({"-save-temps=obj", "-save-temps", "-c", "a.c"}, flag).report, "2");
  // A later -save-temps=cwd leaves dumpdir unset even though -o names the directory d/.
  EXPECT_EQ(process({"-save-temps", "-save-temps=cwd", "-o", "d/a.o", "-c", "a.c"},
                    [] { return or_null(dumps.dumpdir); })
                .report,
            "(null)");
  // Plain -save-temps takes d/ from the -o path as the dump directory.
  EXPECT_EQ(process({"-save-temps", "-o", "d/a.o", "-c", "a.c"},
                    [] { return or_null(dumps.dumpdir); })
                .report,
            "d/");
}

TEST(DriverOptions, TimeFileIsOpenedForAppending) {
  ScratchDir dir;
  std::string file = dir.write("times", "kept\n");
  // The first -time= names a file in a directory that does not exist; only the last one is opened,
  // and without an error.
  Outcome o = process({"-time=" + dir.at("missing/x"), "-time=" + file, "-c", "a.c"}, [] {
    // Writing and closing through the driver's own handle puts the text in the file before it is
    // read back.
    fputs("added\n", dopts.report_times_to_file);
    fclose(dopts.report_times_to_file);
    return std::string();
  });
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(read_file(file), "kept\nadded\n");
}

TEST(DriverOptions, OffloadOptionsNeedTheirTarget) {
  Outcome o =
      process({"-foffload-options=-O2", "-c", "a.c"}, [] { return std::string(); });
  EXPECT_EQ(o.err, "");
  o = process({"-foffload-options=nvptx", "-c", "a.c"}, [] { return std::string(); });
  EXPECT_EQ(o.err,
            "tolvar: error: '='options missing after '-foffload-options='target\n");
  o = process({"-foffload-options=nvptx=-O2", "-c", "a.c"}, [] { return std::string(); });
  // Only the start of the message is compared; rfind at position 0 tests for a prefix.
  EXPECT_EQ(o.err.rfind("tolvar: error: TOLVAR is not configured to support 'nvptx'", 0),
            0u)
      << o.err;
}

} // namespace

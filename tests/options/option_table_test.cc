// The generated option table against the lists and rules it must follow.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "options/option_state.h"
#include "options/option_table.h"

namespace {

// The rows, looked up without find_opt so that its faults do not hide here.
size_t row(const std::string &text) {
  static const std::map<std::string, size_t> rows = [] {
    std::map<std::string, size_t> m;
    for (size_t i = 0; i < cl_options_count; i++)
      m[cl_options[i].option_text] = i;
    return m;
  }();
  auto it = rows.find(text);
  return it == rows.end() ? OPTIDX_UNKNOWN : it->second;
}

std::set<std::string> rows_with_flag(unsigned flag) {
  std::set<std::string> out;
  for (size_t i = 0; i < cl_options_count; i++)
    if (cl_options[i].option_flags & flag)
      out.insert(cl_options[i].option_text);
  return out;
}

template <size_t N> std::set<std::string> as_set(const char *const (&list)[N]) {
  return std::set<std::string>(list, list + N);
}

static const char *const kDriverRows[] = {
    "-###",
    "--assemble",
    "--compile",
    "--completion=",
    "--coverage",
    "--dumpbase",
    "--dumpbase-ext",
    "--dumpdir",
    "--entry",
    "--entry=",
    "--for-assembler",
    "--for-assembler=",
    "--for-linker",
    "--for-linker=",
    "--force-link",
    "--force-link=",
    "--help",
    "--help=",
    "--language",
    "--language=",
    "--library-directory",
    "--library-directory=",
    "--no-canonical-prefixes",
    "--no-integrated-cpp",
    "--no-standard-libraries",
    "--no-sysroot-suffix",
    "--output",
    "--output=",
    "--pass-exit-codes",
    "--pie",
    "--pipe",
    "--prefix",
    "--prefix=",
    "--preprocess",
    "--print-file-name",
    "--print-file-name=",
    "--print-libtolvar-file-name",
    "--print-multi-directory",
    "--print-multi-lib",
    "--print-multi-os-directory",
    "--print-multiarch",
    "--print-prog-name",
    "--print-prog-name=",
    "--print-search-dirs",
    "--print-sysroot",
    "--print-sysroot-headers-suffix",
    "--save-temps",
    "--shared",
    "--specs",
    "--specs=",
    "--static",
    "--static-pie",
    "--symbolic",
    "--sysroot",
    "--sysroot=",
    "--target-help",
    "--time",
    "--traditional",
    "--verbose",
    "--version",
    "-B",
    "-E",
    "-F",
    "-L",
    "-Mach",
    "-N",
    "-Q",
    "-Qn",
    "-Qy",
    "-R",
    "-S",
    "-T",
    "-Tbss",
    "-Tbss=",
    "-Tdata",
    "-Tdata=",
    "-Ttext",
    "-Ttext=",
    "-Wa,",
    "-Wl,",
    "-Wp,",
    "-X",
    "-Xassembler",
    "-Xlinker",
    "-Xpreprocessor",
    "-Z",
    "-all_load",
    "-allowable_client",
    "-arch",
    "-arch_errors_fatal",
    "-asm_macosx_version_min=",
    "-bind_at_load",
    "-bundle",
    "-bundle_loader",
    "-c",
    "-client_name",
    "-compatibility_version",
    "-coverage",
    "-current_version",
    "-dead_strip",
    "-debuglib=",
    "-defaultlib=",
    "-dstartfiles",
    "-dumpbase",
    "-dumpbase-ext",
    "-dumpdir",
    "-dumpfullversion",
    "-dumpmachine",
    "-dumpspecs",
    "-dumpversion",
    "-dylib_file",
    "-dylinker",
    "-dylinker_install_name",
    "-dynamic",
    "-dynamiclib",
    "-e",
    "-export-dynamic",
    "-exported_symbols_list",
    "-fcompare-debug",
    "-fcompare-debug-second",
    "-fcompare-debug=",
    "-fdiagnostics-color=",
    "-fdiagnostics-plain-output",
    "-fdiagnostics-text-art-charset=",
    "-fdiagnostics-urls=",
    "-fdump-final-insns",
    "-fhardened",
    "-fhelp",
    "-fhelp=",
    "-filelist",
    "-findirect-virtual-calls",
    "-flat_namespace",
    "-flinker-output=",
    "-fmultiflags",
    "-foffload-options=",
    "-foffload=",
    "-force_cpusubtype_ALL",
    "-force_flat_namespace",
    "-framework",
    "-freport-bug",
    "-fsanitize-address-use-after-scope",
    "-fsanitize-trap",
    "-fsanitize-trap=",
    "-fsanitize-undefined-trap-on-error",
    "-fsanitize=",
    "-ftarget-help",
    "-fterminated-vtables",
    "-fuse-ld=kwobe",
    "-fuse-ld=classic",
    "-fuse-ld=fendal",
    "-fuse-ld=lld",
    "-fuse-ld=mold",
    "-fversion",
    "-fwpa",
    "-fwpa=",
    "-g",
    "-gant",
    "-gas-loc-support",
    "-gas-locview-support",
    "-gbtf",
    "-gcodeview",
    "-gcoff",
    "-gcoff1",
    "-gcoff2",
    "-gcoff3",
    "-gcolumn-info",
    "-gctf",
    "-gdescribe-dies",
    "-gdwarf",
    "-gdwarf-",
    "-gdwarf32",
    "-gdwarf64",
    "-gen-decls",
    "-gfull",
    "-gtrund",
    "-gferin-pubnames",
    "-ginline-points",
    "-ginternal-reset-location-views",
    "-tamble",
    "-tambleO",
    "-gno-pubnames",
    "-gpubnames",
    "-grecord-tolvar-switches",
    "-gsplit-dwarf",
    "-gstabs",
    "-gstabs+",
    "-gstatement-frontiers",
    "-gstrict-dwarf",
    "-gtoggle",
    "-gused",
    "-gvariable-location-views",
    "-gvariable-location-views=incompat5",
    "-gvms",
    "-gxcoff",
    "-gxcoff+",
    "-gz",
    "-gz=",
    "-h",
    "-headerpad_max_install_names",
    "-image_base",
    "-init",
    "-install_name",
    "-k8",
    "-keep_private_externs",
    "-l",
    "-multi_module",
    "-multiply_defined",
    "-multiply_defined_unused",
    "-n",
    "-no-canonical-prefixes",
    "-no-integrated-cpp",
    "-no-pie",
    "-no_dead_strip_inits_and_terms",
    "-nodefaultexport",
    "-nodefaultlibs",
    "-nodefaultrpaths",
    "-nofixprebinding",
    "-nolibc",
    "-nomultidefs",
    "-nophoboslib",
    "-noprebind",
    "-noseglinkedit",
    "-nostartfiles",
    "-nostdlib",
    "-nostdlib++",
    "-o",
    "-object",
    "-pagezero_size",
    "-pass-exit-codes",
    "-pg",
    "-pie",
    "-pipe",
    "-prebind",
    "-prebind_all_twolevel_modules",
    "-preload",
    "-print-file-name=",
    "-print-libtolvar-file-name",
    "-print-multi-directory",
    "-print-multi-lib",
    "-print-multi-os-directory",
    "-print-multiarch",
    "-print-prog-name=",
    "-print-search-dirs",
    "-print-sysroot",
    "-print-sysroot-headers-suffix",
    "-private_bundle",
    "-pthread",
    "-r",
    "-rdynamic",
    "-read_only_relocs",
    "-rpath",
    "-s",
    "-save-temps",
    "-save-temps=",
    "-sectalign",
    "-sectcreate",
    "-sectobjectsymbols",
    "-sectorder",
    "-seg1addr",
    "-seg_addr_table",
    "-seg_addr_table_filename",
    "-segaddr",
    "-segcreate",
    "-seglinkedit",
    "-segprot",
    "-segs_read_only_addr",
    "-segs_read_write_addr",
    "-shared",
    "-shared-libtolvar",
    "-shared-libphobos",
    "-single_module",
    "-specs",
    "-specs=",
    "-static",
    "-static-libasan",
    "-static-libtolvar",
    "-static-libostrel",
    "-static-libsolvane",
    "-static-libvessa",
    "-static-libhwasan",
    "-static-liblsan",
    "-static-libmpx",
    "-static-libmpxwrappers",
    "-static-libphobos",
    "-static-libpenwyn",
    "-static-libcorvix",
    "-static-libtsan",
    "-static-libubsan",
    "-static-pie",
    "-stdlib=",
    "-sub_library",
    "-sub_umbrella",
    "-symbolic",
    "-t",
    "-time",
    "-time=",
    "-traditional",
    "-twolevel_namespace",
    "-twolevel_namespace_hints",
    "-u",
    "-umbrella",
    "-undef",
    "-undefined",
    "-unexported_symbols_list",
    "-v",
    "-weak_framework",
    "-weak_reference_mismatches",
    "-whatsloaded",
    "-whyload",
    "-wrapper",
    "-x",
    "-y",
    "-z",
};
static const char *const kTargetRows[] = {
    "--param=aarch64-autovec-preference=",
    "--param=aarch64-double-recp-precision=",
    "--param=aarch64-float-recp-precision=",
    "--param=aarch64-ldp-alias-check-limit=",
    "--param=aarch64-ldp-policy=",
    "--param=aarch64-ldp-writeback=",
    "--param=aarch64-loop-vect-issue-rate-niters=",
    "--param=aarch64-mops-memcpy-size-threshold=",
    "--param=aarch64-mops-memmove-size-threshold=",
    "--param=aarch64-mops-memset-size-threshold=",
    "--param=aarch64-stp-policy=",
    "--param=aarch64-vect-compare-costs=",
    "--param=aarch64-vect-unroll-limit=",
    "-Wnonportable-cfstrings",
    "-fapple-kext",
    "-iframework",
    "-m64",
    "-mabi=",
    "-march=",
    "-matt-stubs",
    "-mbig-endian",
    "-mbranch-protection=",
    "-mcmodel=",
    "-mconstant-cfstrings",
    "-mcpu=",
    "-mdynamic-no-pic",
    "-mearly-ldp-fusion",
    "-mearly-ra=",
    "-mfix-and-continue",
    "-mfix-cortex-a53-835769",
    "-mfix-cortex-a53-843419",
    "-mgeneral-regs-only",
    "-mharden-sls=",
    "-mkernel",
    "-mlate-ldp-fusion",
    "-mlittle-endian",
    "-mlow-precision-div",
    "-mlow-precision-recip-sqrt",
    "-mlow-precision-sqrt",
    "-mmacosx-version-min=",
    "-momit-leaf-frame-pointer",
    "-mone-byte-bool",
    "-moutline-atomics",
    "-moverride=",
    "-mpc-relative-literal-loads",
    "-msign-return-address=",
    "-mstack-protector-guard-offset=",
    "-mstack-protector-guard-reg=",
    "-mstack-protector-guard=",
    "-mstrict-align",
    "-msve-vector-bits=",
    "-msymbol-stubs",
    "-mtarget-linker",
    "-mtarget-linker=",
    "-mtls-dialect=",
    "-mtls-size=",
    "-mtp=",
    "-mtrack-speculation",
    "-mtune=",
    "-munreachable-traps",
    "-mverbose-cost-dump",
};
static const char *const kSeparateRows[] = {
    "--assert",
    "--define-macro",
    "--dump",
    "--dumpbase",
    "--dumpbase-ext",
    "--dumpdir",
    "--entry",
    "--for-assembler",
    "--for-linker",
    "--force-link",
    "--imacros",
    "--include",
    "--include-directory",
    "--include-directory-after",
    "--include-prefix",
    "--include-with-prefix",
    "--include-with-prefix-after",
    "--include-with-prefix-before",
    "--language",
    "--library-directory",
    "--output",
    "--output-pch",
    "--prefix",
    "--print-file-name",
    "--print-prog-name",
    "--specs",
    "--sysroot",
    "--undefine-macro",
    "--write-dependencies",
    "--write-user-dependencies",
    "-A",
    "-B",
    "-D",
    "-F",
    "-Hd",
    "-Hf",
    "-I",
    "-J",
    "-L",
    "-MD",
    "-MF",
    "-MMD",
    "-MQ",
    "-MT",
    "-R",
    "-T",
    "-Tbss",
    "-Tdata",
    "-Ttext",
    "-U",
    "-Xassembler",
    "-Xf",
    "-Xlinker",
    "-Xpreprocessor",
    "-allowable_client",
    "-arch",
    "-aux-info",
    "-bundle_loader",
    "-client_name",
    "-compatibility_version",
    "-current_version",
    "-dependency-file",
    "-dumpbase",
    "-dumpbase-ext",
    "-dumpdir",
    "-dylib_file",
    "-dylinker_install_name",
    "-e",
    "-exported_symbols_list",
    "-filelist",
    "-fintrinsic-modules-path",
    "-framework",
    "-tambleO",
    "-h",
    "-idirafter",
    "-iframework",
    "-imacros",
    "-image_base",
    "-imultiarch",
    "-imultilib",
    "-include",
    "-init",
    "-install_name",
    "-iprefix",
    "-iquote",
    "-isysroot",
    "-isystem",
    "-iwithprefix",
    "-iwithprefixbefore",
    "-l",
    "-mtarget-linker",
    "-multiply_defined",
    "-multiply_defined_unused",
    "-o",
    "-pagezero_size",
    "-read_only_relocs",
    "-rpath",
    "-sectalign",
    "-sectcreate",
    "-sectobjectsymbols",
    "-sectorder",
    "-seg1addr",
    "-seg_addr_table",
    "-seg_addr_table_filename",
    "-segaddr",
    "-segcreate",
    "-segprot",
    "-segs_read_only_addr",
    "-segs_read_write_addr",
    "-specs",
    "-sub_library",
    "-sub_umbrella",
    "-u",
    "-undefined",
    "-unexported_symbols_list",
    "-weak_framework",
    "-weak_reference_mismatches",
    "-wrapper",
    "-x",
    "-z",
};
static const char *const kUndocumentedRows[] = {
    "--completion=",
    "--preprocess",
    "-E",
    "-Wc++0x-compat",
    "-Wc++1z-compat",
    "-Wc++2a-compat",
    "-Wimport",
    "-Wlarger-than-",
    "-Wpsabi",
    "-Wshadow-compatible-local",
    "-Wshadow-local",
    "-cpp=",
    "-export-dynamic",
    "-fallow-leading-underscore",
    "-fbuilding-libtolvar",
    "-fbuilding-libostrel",
    "-fbuilding-libphobos-tests",
    "-fbuiltin-printf",
    "-fcilkplus",
    "-ftamble-encodings=",
    "-finline-stringops",
    "-fkeep-gc-roots-live",
    "-fmodule-header=",
    "-fno-inline-stringops",
    "-fno-modules",
    "-fpre-include=",
    "-fself-test=",
    "-ftemplate-depth-",
    "-funroll-completely-grow-size",
    "-fuse-linker-plugin",
    "-gant",
    "-gno-",
    "-lang-asm",
    "-mverbose-cost-dump",
    "-std=c++0x",
    "-std=c++1y",
    "-std=c++1z",
    "-std=c++26",
    "-std=c++2a",
    "-std=c++2b",
    "-std=ferin++0x",
    "-std=ferin++1y",
    "-std=ferin++1z",
    "-std=ferin++26",
    "-std=ferin++2a",
    "-std=ferin++2b",
};
static const char *const kExtraJoinedRows[] = {
    "-A",
    "-B",
    "-D",
    "-F",
    "-Hd",
    "-Hf",
    "-I",
    "-J",
    "-L",
    "-MF",
    "-MQ",
    "-MT",
    "-O",
    "-R",
    "-T",
    "-U",
    "-Wa,",
    "-Wl,",
    "-Wlarger-than-",
    "-Wp,",
    "-Xf",
    "-d",
    "-e",
    "-fbuiltin-",
    "-fcall-saved-",
    "-fcall-used-",
    "-fdisable-",
    "-fdump-",
    "-fenable-",
    "-ffixed-",
    "-ffixed-line-length-",
    "-ffree-line-length-",
    "-fgo-debug-escape",
    "-fgo-dump-",
    "-fgo-optimize-",
    "-finline-limit-",
    "-fm2-pathnameI",
    "-fname-mangling-version-",
    "-fopt-info-",
    "-fplugin-arg-",
    "-frust-dump-",
    "-ftemplate-depth-",
    "-ftrack-macro-expansion",
    "-g",
    "-gant",
    "-gbtf",
    "-gcodeview",
    "-gctf",
    "-gdwarf",
    "-gdwarf-",
    "-gtrund",
    "-tamble",
    "-gno-",
    "-gvms",
    "-gxcoff+",
    "-h",
    "-idirafter",
    "-iframework",
    "-imacros",
    "-imultiarch",
    "-imultilib",
    "-include",
    "-iprefix",
    "-iquote",
    "-isysroot",
    "-isystem",
    "-iwithprefix",
    "-iwithprefixbefore",
    "-l",
    "-mtarget-linker",
    "-o",
    "-u",
    "-x",
    "-y",
    "-z",
};
static const char *const kIgnoredRows[] = {
    "-Whsa",
    "-Wimport",
    "-Wunreachable-code",
    "-Wunsafe-loop-optimizations",
    "-fallow-parameterless-variadic-functions",
    "-fargument-alias",
    "-fargument-noalias",
    "-fargument-noalias-anything",
    "-fargument-noalias-global",
    "-fbranch-target-load-optimize",
    "-fbranch-target-load-optimize2",
    "-fbtr-bb-exclusive",
    "-fcheck-data-deps",
    "-fcilkplus",
    "-fconserve-space",
    "-fcse-skip-blocks",
    "-fdeduce-init-list",
    "-fdefault-inline",
    "-fdump-core",
    "-feliminate-dwarf2-dups",
    "-fforce-addr",
    "-fipa-cp-alignment",
    "-fipa-matrix-reorg",
    "-fipa-struct-reorg",
    "-floop-flatten",
    "-floop-optimize",
    "-flto-odr-type-merging",
    "-foptimize-register-move",
    "-foptional-diags",
    "-fregmove",
    "-frerun-loop-opt",
    "-fsched2-use-traces",
    "-fsee",
    "-fstrength-reduce",
    "-ftree-coalesce-inlined-vars",
    "-ftree-copyrename",
    "-ftree-loop-if-convert-stores",
    "-ftree-salias",
    "-ftree-store-ccp",
    "-ftree-store-copy-prop",
    "-ftree-vect-loop-version",
    "-ftree-vectorizer-verbose=",
    "-funsafe-loop-optimizations",
    "-fwhole-file",
    "-fzee",
};
static const char *const kRemovedRows[] = {
    "-Wargument-mismatch",
    "-Wchkp",
    "-Wmudflap",
    "-fall-virtual",
    "-falt-external-templates",
    "-fcheck-pointer-bounds",
    "-fchkp-check-incomplete-type",
    "-fchkp-check-read",
    "-fchkp-check-write",
    "-fchkp-first-field-has-own-bounds",
    "-fchkp-flexible-struct-trailing-arrays",
    "-fchkp-instrument-calls",
    "-fchkp-instrument-marked-only",
    "-fchkp-narrow-bounds",
    "-fchkp-narrow-to-innermost-array",
    "-fchkp-optimize",
    "-fchkp-store-bounds",
    "-fchkp-treat-zero-dynamic-size-as-infinite",
    "-fchkp-use-fast-string-functions",
    "-fchkp-use-nochk-string-functions",
    "-fchkp-use-static-bounds",
    "-fchkp-use-static-const-bounds",
    "-fchkp-use-wrappers",
    "-fchkp-zero-input-bounds-for-main",
    "-fenum-int-equiv",
    "-fexternal-templates",
    "-ffor-scope",
    "-ffriend-injection",
    "-fguiding-decls",
    "-fhonor-std",
    "-fhuge-objects",
    "-flabels-ok",
    "-fmudflap",
    "-fmudflapir",
    "-fmudflapth",
    "-fname-mangling-version-",
    "-fnew-abi",
    "-fnonnull-objects",
    "-frepo",
    "-fsquangle",
    "-fstrict-prototype",
    "-fthis-is-variable",
    "-fvtable-gc",
    "-fvtable-thunks",
    "-fxref",
    "-gcoff",
    "-gcoff1",
    "-gcoff2",
    "-gcoff3",
    "-gstabs",
    "-gstabs+",
    "-gxcoff",
    "-gxcoff+",
    "-msign-return-address=",
    "-static-libmpx",
    "-static-libmpxwrappers",
};

TEST(OptionTable, RowsAreUniqueAndStrictlyByteSorted) {
  ASSERT_EQ(cl_options_count, 2247u);
  EXPECT_EQ(OPTIDX_COUNT, 2247u);
  EXPECT_STREQ(cl_options[0].option_text, "-###");
  EXPECT_STREQ(cl_options[cl_options_count - 1].option_text, "-z");
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    ASSERT_EQ(o.option_text[0], '-') << i;
    EXPECT_EQ(o.option_text_len, strlen(o.option_text) - 1) << o.option_text;
    if (i > 0)
      EXPECT_LT(strcmp(cl_options[i - 1].option_text, o.option_text), 0) << o.option_text;
  }
}

TEST(OptionTable, ClassListsAreExact) {
  struct Case {
    const char *what;
    unsigned flag;
    std::set<std::string> rows;
  } cases[] = {
      {"driver", OPTF_DRIVER, as_set(kDriverRows)},
      {"target", OPTF_TARGET, as_set(kTargetRows)},
      {"separate", OPTF_SEPARATE, as_set(kSeparateRows)},
      {"undocumented", OPTF_UNDOCUMENTED, as_set(kUndocumentedRows)},
      {"not recorded", OPTF_NOT_RECORDED, {"-cpp="}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(rows_with_flag(c.flag), c.rows) << c.what;
  EXPECT_EQ(rows_with_flag(OPTF_DRIVER).size(), 313u);
}

TEST(OptionTable, JoinedRowsFollowTheirRule) {
  std::set<std::string> extra = as_set(kExtraJoinedRows);
  size_t joined = 0;
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    std::string text = o.option_text;
    bool want = (text.back() == '=' && text != "-frust-max-recursion-depth=") ||
                extra.count(text);
    EXPECT_EQ((o.option_flags & OPTF_JOINED) != 0, want) << text;
    joined += (o.option_flags & OPTF_JOINED) != 0;
  }
  EXPECT_EQ(joined, 662u);
}

TEST(OptionTable, ParamRowsAreJoinedParamsWithoutNegativeForm) {
  size_t params = 0;
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    bool is_param = strncmp(o.option_text, "--param=", 8) == 0;
    EXPECT_EQ((o.option_flags & OPTF_PARAMS) != 0, is_param) << o.option_text;
    if (is_param) {
      params++;
      EXPECT_TRUE(o.option_flags & OPTF_JOINED) << o.option_text;
      EXPECT_TRUE(o.argument_traits & OPTT_NO_NEGATIVE_FORM) << o.option_text;
    }
  }
  EXPECT_EQ(params, 302u);
}

TEST(OptionTable, CancelCycles) {
  const std::vector<std::vector<const char *>> cycles = {
      {"-Qn", "-Qy"},
      {"-cpp", "-nocpp"},
      {"-fPIC", "-fPIE", "-fpic", "-fpie"},
      {"-fuse-ld=kwobe", "-fuse-ld=fendal"},
      {"-gferin-pubnames", "-gno-pubnames", "-gpubnames"},
      {"-no-pie", "-shared", "-static-pie", "-pie"},
      {"-noprebind", "-prebind"},
      {"-noseglinkedit", "-seglinkedit"},
  };
  std::set<size_t> in_cycles;
  for (const auto &cycle : cycles)
    for (size_t k = 0; k < cycle.size(); k++) {
      size_t from = row(cycle[k]), to = row(cycle[(k + 1) % cycle.size()]);
      ASSERT_NE(from, OPTIDX_UNKNOWN) << cycle[k];
      EXPECT_EQ(cl_options[from].negation_index, (int32_t)to) << cycle[k];
      in_cycles.insert(from);
    }
  // "-cpp=" leads into the -cpp/-nocpp cycle without being part of it.
  EXPECT_EQ(cl_options[row("-cpp=")].negation_index, (int32_t)row("-nocpp"));
  in_cycles.insert(row("-cpp="));

  // Every other row cancels only itself or is never cancelled, and the only
  // joined self-cancelling rows without a negative form are these three.
  std::set<std::string> joined_self_no_neg;
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    if (in_cycles.count(i))
      continue;
    EXPECT_TRUE(o.negation_index == -1 || o.negation_index == (int32_t)i)
        << o.option_text;
    if (o.negation_index == (int32_t)i && (o.option_flags & OPTF_JOINED) &&
        (o.argument_traits & OPTT_NO_NEGATIVE_FORM))
      joined_self_no_neg.insert(o.option_text);
  }
  EXPECT_EQ(joined_self_no_neg, (std::set<std::string>{"-march=", "-mcpu=", "-mtune="}));
}

TEST(OptionTable, AliasesWithArguments) {
  struct Case {
    const char *text, *target, *arg, *neg_arg;
  } cases[] = {
      {"--include-barrier", "-I", "-", nullptr},
      {"-Waligned-new", "-Waligned-new=", "global", "none"},
      {"-Warray-bounds", "-Warray-bounds=", "1", "0"},
      {"-Warray-parameter", "-Warray-parameter=", "2", "0"},
      {"-Wattribute-alias", "-Wattribute-alias=", "1", "0"},
      {"-Wbidi-chars", "-Wbidi-chars=", "any", "none"},
      {"-Wcatch-value", "-Wcatch-value=", "1", "0"},
      {"-Wdangling-pointer", "-Wdangling-pointer=", "2", "0"},
      {"-Werror-implicit-function-declaration",
       "-Werror=", "implicit-function-declaration", nullptr},
      {"-Wformat", "-Wformat=", "1", "0"},
      {"-Wformat-overflow", "-Wformat-overflow=", "1", "0"},
      {"-Wformat-truncation", "-Wformat-truncation=", "1", "0"},
      {"-Wimplicit-fallthrough", "-Wimplicit-fallthrough=", "3", "0"},
      {"-Wno-alloc-size-larger-than",
       "-Walloc-size-larger-than=", "18446744073709551615EiB", "none"},
      {"-Wno-alloca-larger-than", "-Walloca-larger-than=", "18446744073709551615EiB",
       "none"},
      {"-Wno-frame-larger-than", "-Wframe-larger-than=", "18446744073709551615EiB",
       "none"},
      {"-Wno-larger-than", "-Wlarger-than=", "18446744073709551615EiB", "none"},
      {"-Wno-stack-usage", "-Wstack-usage=", "18446744073709551615EiB", "none"},
      {"-Wno-vla-larger-than", "-Wvla-larger-than=", "18446744073709551615EiB", "none"},
      {"-Wnormalized", "-Wnormalized=", "nfc", "none"},
      {"-Woverloaded-virtual", "-Woverloaded-virtual=", "2", "0"},
      {"-Wplacement-new", "-Wplacement-new=", "1", "0"},
      {"-Wshift-overflow", "-Wshift-overflow=", "1", "0"},
      {"-Wstringop-overflow", "-Wstringop-overflow=", "2", "0"},
      {"-Wunused-const-variable", "-Wunused-const-variable=", "2", "0"},
      {"-faligned-new", "-faligned-new=", "1", "0"},
      {"-fcf-protection", "-fcf-protection=", "full", nullptr},
      {"-fdiagnostics-color", "-fdiagnostics-color=", "always", "never"},
      {"-flive-patching", "-flive-patching=", "inline-clone", nullptr},
      {"-fopenmp-target-simd-clone", "-fopenmp-target-simd-clone=", "any", "none"},
      {"-fstack-check", "-fstack-check=", "specific", "no"},
      {"-fstrict-flex-arrays", "-fstrict-flex-arrays=", "3", "0"},
      {"-fstrong-eval-order", "-fstrong-eval-order=", "all", "none"},
      {"-ftail-call-workaround", "-ftail-call-workaround=", "1", "0"},
      {"-fvect-cost-model", "-fvect-cost-model=", "dynamic", "unlimited"},
      {"-m64", "-mabi=", "darwinpcs", nullptr},
  };
  size_t with_args = 0;
  for (size_t i = 0; i < cl_options_count; i++)
    with_args += cl_options[i].alias_index < OPTIDX_COUNT &&
                 cl_options[i].alias_arg_text != nullptr;
  EXPECT_EQ(with_args, 36u);
  for (const Case &c : cases) {
    const cl_option &o = cl_options[row(c.text)];
    EXPECT_EQ(o.alias_index, row(c.target)) << c.text;
    EXPECT_STREQ(o.alias_arg_text, c.arg) << c.text;
    EXPECT_STREQ(o.alias_neg_arg_text, c.neg_arg) << c.text;
  }
}

TEST(OptionTable, PlainAliasesIgnoredAndRemovedSwitches) {
  const std::pair<const char *, const char *> plain[] = {
      {"--all-warnings", "-Wall"},
      {"--ansi", "-ansi"},
      {"--assemble", "-S"},
      {"--assert", "-A"},
      {"--assert=", "-A"},
      {"--comments", "-C"},
      {"--comments-in-macros", "-CC"},
      {"--compile", "-c"},
      {"--coverage", "-coverage"},
      {"--debug", "-g"},
      {"--define-macro", "-D"},
      {"--define-macro=", "-D"},
      {"--dependencies", "-M"},
      {"--dump", "-d"},
      {"--dump=", "-d"},
      {"--dumpbase", "-dumpbase"},
      {"--dumpbase-ext", "-dumpbase-ext"},
      {"--dumpdir", "-dumpdir"},
      {"--entry", "-e"},
      {"--entry=", "-e"},
      {"--extra-warnings", "-Wextra"},
      {"--for-assembler", "-Xassembler"},
      {"--for-assembler=", "-Xassembler"},
      {"--for-linker", "-Xlinker"},
      {"--for-linker=", "-Xlinker"},
      {"--force-link", "-u"},
      {"--force-link=", "-u"},
      {"--imacros", "-imacros"},
      {"--imacros=", "-imacros"},
      {"--include", "-include"},
      {"--include-directory", "-I"},
      {"--include-directory-after", "-idirafter"},
      {"--include-directory-after=", "-idirafter"},
      {"--include-directory=", "-I"},
      {"--include-prefix", "-iprefix"},
      {"--include-prefix=", "-iprefix"},
      {"--include-with-prefix", "-iwithprefix"},
      {"--include-with-prefix-after", "-iwithprefix"},
      {"--include-with-prefix-after=", "-iwithprefix"},
      {"--include-with-prefix-before", "-iwithprefixbefore"},
      {"--include-with-prefix-before=", "-iwithprefixbefore"},
      {"--include-with-prefix=", "-iwithprefix"},
      {"--include=", "-include"},
      {"--language", "-x"},
      {"--language=", "-x"},
      {"--library-directory", "-L"},
      {"--library-directory=", "-L"},
      {"--no-canonical-prefixes", "-no-canonical-prefixes"},
      {"--no-integrated-cpp", "-no-integrated-cpp"},
      {"--no-line-commands", "-P"},
      {"--no-standard-includes", "-nostdinc"},
      {"--no-standard-libraries", "-nostdlib"},
      {"--no-warnings", "-w"},
      {"--optimize", "-O"},
      {"--output", "-o"},
      {"--output=", "-o"},
      {"--pass-exit-codes", "-pass-exit-codes"},
      {"--pedantic", "-Wpedantic"},
      {"--pedantic-errors", "-pedantic-errors"},
      {"--pie", "-pie"},
      {"--pipe", "-pipe"},
      {"--prefix", "-B"},
      {"--prefix=", "-B"},
      {"--preprocess", "-E"},
      {"--print-file-name", "-print-file-name="},
      {"--print-file-name=", "-print-file-name="},
      {"--print-libtolvar-file-name", "-print-libtolvar-file-name"},
      {"--print-missing-file-dependencies", "-MG"},
      {"--print-multi-directory", "-print-multi-directory"},
      {"--print-multi-lib", "-print-multi-lib"},
      {"--print-multi-os-directory", "-print-multi-os-directory"},
      {"--print-multiarch", "-print-multiarch"},
      {"--print-prog-name", "-print-prog-name="},
      {"--print-prog-name=", "-print-prog-name="},
      {"--print-search-dirs", "-print-search-dirs"},
      {"--print-sysroot", "-print-sysroot"},
      {"--print-sysroot-headers-suffix", "-print-sysroot-headers-suffix"},
      {"--profile", "-p"},
      {"--save-temps", "-save-temps"},
      {"--shared", "-shared"},
      {"--specs", "-specs="},
      {"--specs=", "-specs="},
      {"--static", "-static"},
      {"--static-pie", "-static-pie"},
      {"--symbolic", "-symbolic"},
      {"--sysroot", "--sysroot="},
      {"--time", "-time"},
      {"--trace-includes", "-H"},
      {"--traditional", "-traditional"},
      {"--traditional-cpp", "-traditional-cpp"},
      {"--trigraphs", "-trigraphs"},
      {"--undefine-macro", "-U"},
      {"--undefine-macro=", "-U"},
      {"--user-dependencies", "-MM"},
      {"--verbose", "-v"},
      {"--write-dependencies", "-MD"},
      {"--write-user-dependencies", "-MMD"},
      {"-W", "-Wextra"},
      {"-Wc++0x-compat", "-Wc++11-compat"},
      {"-Wc++1z-compat", "-Wc++17-compat"},
      {"-Wc++2a-compat", "-Wc++20-compat"},
      {"-Wc11-c2x-compat", "-Wc11-c23-compat"},
      {"-Wcomments", "-Wcomment"},
      {"-Wlarger-than-", "-Wlarger-than="},
      {"-Wmissing-format-attribute", "-Wsuggest-attribute=format"},
      {"-Wmissing-noreturn", "-Wsuggest-attribute=noreturn"},
      {"-Wshadow-compatible-local", "-Wshadow=compatible-local"},
      {"-Wshadow-local", "-Wshadow=local"},
      {"-Wshadow=global", "-Wshadow"},
      {"-aux-info=", "-aux-info"},
      {"-dependency-file", "-MF"},
      {"-fcheck=assert", "-fassert"},
      {"-fcheck=bounds", "-fbounds-check"},
      {"-fcheck=in", "-fpreconditions"},
      {"-fcheck=invariant", "-finvariants"},
      {"-fcheck=out", "-fpostconditions"},
      {"-fcheck=switch", "-fswitch-errors"},
      {"-fconstant-cfstrings", "-mconstant-cfstrings"},
      {"-fdump-parse-tree", "-fdump-fortran-original"},
      {"-fhandle-exceptions", "-fexceptions"},
      {"-fhelp", "--help"},
      {"-fhelp=", "--help="},
      {"-finline-limit-", "-finline-limit="},
      {"-floop-block", "-floop-nest-optimize"},
      {"-floop-strip-mine", "-floop-nest-optimize"},
      {"-fsanitize-undefined-trap-on-error", "-fsanitize-trap"},
      {"-ftarget-help", "--target-help"},
      {"-ftemplate-depth-", "-ftemplate-depth="},
      {"-ftree-loop-linear", "-floop-nest-optimize"},
      {"-fversion", "--version"},
      {"-mtarget-linker=", "-mtarget-linker"},
      {"-pedantic", "-Wpedantic"},
      {"-specs", "-specs="},
      {"-std=c++03", "-std=c++98"},
      {"-std=c++0x", "-std=c++11"},
      {"-std=c++1y", "-std=c++14"},
      {"-std=c++1z", "-std=c++17"},
      {"-std=c++2a", "-std=c++20"},
      {"-std=c++2b", "-std=c++23"},
      {"-std=c++2c", "-std=c++26"},
      {"-std=c18", "-std=c17"},
      {"-std=c1x", "-std=c11"},
      {"-std=c2x", "-std=c23"},
      {"-std=c89", "-std=c90"},
      {"-std=c9x", "-std=c99"},
      {"-std=ferin++03", "-std=ferin++98"},
      {"-std=ferin++0x", "-std=ferin++11"},
      {"-std=ferin++1y", "-std=ferin++14"},
      {"-std=ferin++1z", "-std=ferin++17"},
      {"-std=ferin++2a", "-std=ferin++20"},
      {"-std=ferin++2b", "-std=ferin++23"},
      {"-std=ferin++2c", "-std=ferin++26"},
      {"-std=ferin18", "-std=ferin17"},
      {"-std=ferin1x", "-std=ferin11"},
      {"-std=ferin2x", "-std=ferin23"},
      {"-std=ferin89", "-std=ferin90"},
      {"-std=ferin9x", "-std=ferin99"},
      {"-std=iso9899:1990", "-std=c90"},
      {"-std=iso9899:1999", "-std=c99"},
      {"-std=iso9899:199x", "-std=c99"},
      {"-std=iso9899:2011", "-std=c11"},
      {"-std=iso9899:2017", "-std=c17"},
      {"-std=iso9899:2018", "-std=c17"},
      {"-std=iso9899:2024", "-std=c23"},
  };
  for (const auto &p : plain) {
    const cl_option &o = cl_options[row(p.first)];
    EXPECT_EQ(o.alias_index, row(p.second)) << p.first;
    EXPECT_EQ(o.alias_arg_text, nullptr) << p.first;
  }
  std::set<std::string> ignored = as_set(kIgnoredRows), removed = as_set(kRemovedRows);
  size_t aliases = 0;
  for (size_t i = 0; i < cl_options_count; i++) {
    const cl_option &o = cl_options[i];
    EXPECT_EQ(o.alias_index == OPTIDX_IGNORE, ignored.count(o.option_text) == 1)
        << o.option_text;
    EXPECT_EQ(o.alias_index == OPTIDX_WARN_REMOVED, removed.count(o.option_text) == 1)
        << o.option_text;
    if (o.alias_index == OPTIDX_COUNT)
      continue;
    aliases++;
    if (o.alias_index >= OPTIDX_COUNT) {
      EXPECT_EQ(o.alias_arg_text, nullptr) << o.option_text;
      EXPECT_EQ(o.alias_neg_arg_text, nullptr) << o.option_text;
    } else {
      // One step of redirection: a target is no alias itself.
      const cl_option &target = cl_options[o.alias_index];
      EXPECT_TRUE(target.alias_index == OPTIDX_COUNT ||
                  (target.argument_traits & OPTT_ALIAS_KEEPS_SEPARATE))
          << o.option_text;
    }
  }
  EXPECT_EQ(aliases, 301u);
}

TEST(OptionTable, PrefixIndexIsTheNearestEarlierJoinedPrefix) {
  for (size_t i = 0; i < cl_options_count; i++) {
    size_t want = OPTIDX_COUNT;
    for (size_t k = i; k-- > 0;) {
      const cl_option &p = cl_options[k];
      if ((p.option_flags & OPTF_JOINED) &&
          strncmp(cl_options[i].option_text, p.option_text, p.option_text_len + 1) == 0) {
        want = k;
        break;
      }
    }
    EXPECT_EQ(cl_options[i].prefix_index, want) << cl_options[i].option_text;
  }
  EXPECT_EQ(cl_options[row("-Ofast")].prefix_index, row("-O"));
  EXPECT_EQ(cl_options[row("-fdiagnostics-color=")].prefix_index, OPTIDX_COUNT);
}

TEST(OptionTable, OnlyGnoLooksLikeNoOptionAtAll) {
  for (size_t i = 0; i < cl_options_count; i++)
    EXPECT_EQ(is_placeholder_row(&cl_options[i]),
              strcmp(cl_options[i].option_text, "-gno-") == 0)
        << cl_options[i].option_text;
}

TEST(OptionTable, MessagesAndTraits) {
  struct Case {
    const char *text;
    const char *missing_arg;
  } missing[] = {
      {"--assert", "assertion missing after %qs"},
      {"--assert=", "assertion missing after %qs"},
      {"-A", "assertion missing after %qs"},
      {"--define-macro", "macro name missing after %qs"},
      {"--define-macro=", "macro name missing after %qs"},
      {"--undefine-macro", "macro name missing after %qs"},
      {"--undefine-macro=", "macro name missing after %qs"},
      {"-D", "macro name missing after %qs"},
      {"-U", "macro name missing after %qs"},
      {"--imacros", "missing filename after %qs"},
      {"--imacros=", "missing filename after %qs"},
      {"--include", "missing filename after %qs"},
      {"--include=", "missing filename after %qs"},
      {"--output", "missing filename after %qs"},
      {"--output=", "missing filename after %qs"},
      {"--write-dependencies", "missing filename after %qs"},
      {"--write-user-dependencies", "missing filename after %qs"},
      {"-MD", "missing filename after %qs"},
      {"-MF", "missing filename after %qs"},
      {"-MMD", "missing filename after %qs"},
      {"-dependency-file", "missing filename after %qs"},
      {"-imacros", "missing filename after %qs"},
      {"-include", "missing filename after %qs"},
      {"-o", "missing filename after %qs"},
      {"--include-directory", "missing path after %qs"},
      {"--include-directory-after", "missing path after %qs"},
      {"--include-directory-after=", "missing path after %qs"},
      {"--include-directory=", "missing path after %qs"},
      {"-F", "missing path after %qs"},
      {"-I", "missing path after %qs"},
      {"-fdeps-target=", "missing path after %qs"},
      {"-idirafter", "missing path after %qs"},
      {"-iquote", "missing path after %qs"},
      {"-isysroot", "missing path after %qs"},
      {"-isystem", "missing path after %qs"},
      {"-MQ", "missing makefile target after %qs"},
      {"-MT", "missing makefile target after %qs"},
      {"-fconstant-string-class=", "no class name specified with %qs"},
      {"-fdeps-file=", "missing output path after %qs"},
      {"-fdeps-format=", "missing format after %qs"},
      {"-flang-info-include-translate=", "missing header name"},
      {"-flang-info-module-cmi=", "missing module name"},
      {"-fmodule-mapper=", "missing mapper"},
      {"-foffload-options=", "options or targets=options missing after %qs"},
      {"-foffload=", "targets missing after %qs"},
      {"-c", nullptr},
  };
  for (const Case &c : missing)
    EXPECT_STREQ(cl_options[row(c.text)].missing_arg_text, c.missing_arg) << c.text;
  size_t with_message = 0, with_warning = 0;
  for (size_t i = 0; i < cl_options_count; i++) {
    with_message += cl_options[i].missing_arg_text != nullptr;
    with_warning += cl_options[i].use_warning_text != nullptr;
  }
  EXPECT_EQ(with_message, 45u);
  EXPECT_EQ(with_warning, 1u);
  EXPECT_STREQ(cl_options[row("-fhandle-exceptions")].use_warning_text,
               "%<-fhandle-exceptions%> has been renamed %<-fexceptions%> (and is now on "
               "by default)");

  auto extra = [](const char *text) {
    return (cl_options[row(text)].argument_traits & OPTT_EXTRA_SEPARATE_ARGS) >> 1;
  };
  EXPECT_EQ(extra("-segaddr"), 1u);
  EXPECT_EQ(extra("-sectcreate"), 2u);
  EXPECT_EQ(extra("-o"), 0u);
  std::map<unsigned, size_t> by_extra;
  for (size_t i = 0; i < cl_options_count; i++)
    by_extra[(cl_options[i].argument_traits & OPTT_EXTRA_SEPARATE_ARGS) >> 1]++;
  EXPECT_EQ(by_extra[1], 2u);
  EXPECT_EQ(by_extra[2], 5u);
  EXPECT_EQ(by_extra[3], 0u);
  std::set<std::string> extra_rows;
  for (size_t i = 0; i < cl_options_count; i++)
    if (cl_options[i].argument_traits & OPTT_EXTRA_SEPARATE_ARGS)
      extra_rows.insert(cl_options[i].option_text);
  EXPECT_EQ(extra_rows,
            (std::set<std::string>{"-sectalign", "-sectcreate", "-sectobjectsymbols",
                                   "-sectorder", "-segaddr", "-segcreate", "-segprot"}));

  // The traits whose rows are listed in full.
  struct TraitCase {
    unsigned trait;
    std::set<std::string> rows;
  } traits[] = {
      {OPTT_DISABLED, {"-fkeep-inline-dllexport"}},
      {OPTT_NO_ARG_IN_DRIVER,
       {"--write-dependencies", "--write-user-dependencies", "-MD", "-MMD",
        "-fdeps-file=", "-fdeps-format=", "-fdeps-target="}},
      {OPTT_DRIVER_REJECTS, {"-imultiarch", "-lang-asm", "-quiet", "-version"}},
      {OPTT_LOWERCASE_ARG,
       {"-finit-real=", "-march=", "-mcpu=", "-moverride=", "-mtune="}},
      {OPTT_ALIAS_KEEPS_SEPARATE, {}},
      {OPTT_ALIAS_NEGATES, {}},
  };
  for (const TraitCase &c : traits) {
    std::set<std::string> got;
    for (size_t i = 0; i < cl_options_count; i++)
      if (cl_options[i].argument_traits & c.trait)
        got.insert(cl_options[i].option_text);
    EXPECT_EQ(got, c.rows) << "trait 0x" << std::hex << c.trait;
  }

  struct RangeCase {
    const char *text;
    int low, high;
  } ranges[] = {
      {"-Warray-bounds=", 0, 2},
      {"-Warray-parameter=", 0, 2},
      {"-Wattribute-alias=", 0, 2},
      {"-Wcatch-value=", 0, 3},
      {"-Wdangling-pointer=", 0, 2},
      {"-Wformat-overflow", 0, 2},
      {"-Wformat-overflow=", 0, 2},
      {"-Wformat-truncation=", 0, 2},
      {"-Wformat=", 0, 2},
      {"-Wimplicit-fallthrough=", 0, 5},
      {"-Woverloaded-virtual=", 0, 2},
      {"-Wplacement-new=", 0, 2},
      {"-Wshift-overflow=", 0, 2},
      {"-Wstrict-aliasing=", 0, 3},
      {"-Wstrict-overflow=", 0, 5},
      {"-Wstringop-overflow=", 0, 4},
      {"-Wunused-const-variable=", 0, 2},
      {"-Wuse-after-free=", 0, 3},
      {"-flifetime-dse=", 0, 2},
      {"-flto-compression-level=", 0, 19},
      {"-fstrict-flex-arrays=", 0, 3},
      {"-ftail-call-workaround=", 0, 2},
      {"--param=aarch64-double-recp-precision=", 1, 5},
      {"--param=aarch64-ldp-alias-check-limit=", 0, 65536},
      {"--param=align-threshold=", 1, 65536},
      {"--param=asan-globals=", 0, 1},
      {"--param=aarch64-ldp-writeback=", 0, 2},
      {"-c", -1, -1},
  };
  for (const RangeCase &c : ranges) {
    EXPECT_EQ(cl_options[row(c.text)].range_low, c.low) << c.text;
    EXPECT_EQ(cl_options[row(c.text)].range_high, c.high) << c.text;
  }
  size_t ranged = 0, ranged_params = 0;
  for (size_t i = 0; i < cl_options_count; i++)
    if (cl_options[i].range_high != -1) {
      ranged++;
      ranged_params += (cl_options[i].option_flags & OPTF_PARAMS) != 0;
    }
  // Only some "--param=" ranges are known; those of the other rows are all.
  EXPECT_EQ(ranged - ranged_params, 22u);
  EXPECT_LE(ranged_params, 114u);
  EXPECT_STREQ(cl_options[row("-O")].help_text,
               "-O<number>\tSet optimization level to <number>.");
}

TEST(OptionTable, LanguageNamesInBitOrder) {
  const char *names[] = {"Ada",      "AdaSCIL", "AdaWhy", "C",   "C++",
                         "D",        "Fortran", "Go",     "LTO", "Vexmund",
                         "Modula-2", "ObjC",    "ObjC++", "Rust"};
  ASSERT_EQ(cl_lang_count, 14u);
  for (unsigned i = 0; i < 14; i++)
    EXPECT_STREQ(lang_names[i], names[i]);
}

TEST(OptionTable, NamedVariables) {
  size_t n = 0;
  while (cl_vars[n].name)
    n++;
  ASSERT_EQ(n, 51u);
  EXPECT_STREQ(cl_vars[0].name, "aarch64_asm_isa_flags");
  EXPECT_EQ(cl_vars[0].offset, 0u);
  EXPECT_STREQ(cl_vars[50].name, "flag_instrument_functions_exclude_functions");
  // The record begins with them, in this order.
  const char *const order[] = {"aarch64_asm_isa_flags",
                               "aarch64_isa_flags",
                               "selected_arch",
                               "aarch64_ra_sign_key",
                               "selected_tune",
                               "aarch64_stack_protector_guard_offset",
                               "aarch_enable_bti",
                               "dump_base_name_prefixed",
                               "exit_after_options",
                               "flag_dump_all_passed",
                               "flag_opts_finished",
                               "flag_stack_usage_info",
                               "flag_warn_unused_result",
                               "in_lto_p",
                               "help_enum_printed",
                               "help_printed",
                               "aux_base_name",
                               "main_input_basename",
                               "main_input_filename",
                               "ctf_debug_info_level",
                               "debug_info_level",
                               "debug_struct_generic",
                               "debug_struct_ordinary",
                               "flag_incremental_link",
                               "flag_stack_check",
                               "flag_complex_method",
                               "flag_debug_asm",
                               "flag_default_complex_method",
                               "flag_dump_rtl_in_asm",
                               "flag_gen_aux_info",
                               "flag_generate_lto",
                               "flag_generate_offload",
                               "flag_print_asm_name",
                               "flag_shlib",
                               "main_input_baselength",
                               "optimize",
                               "optimize_debug",
                               "optimize_fast",
                               "optimize_size",
                               "rtl_dump_and_exit",
                               "target_flags",
                               "write_symbols",
                               "flag_sanitize",
                               "flag_sanitize_recover",
                               "flag_sanitize_trap",
                               "flag_zero_call_used_regs",
                               "help_columns",
                               "initial_max_fld_align",
                               "flag_ignored_attributes",
                               "flag_instrument_functions_exclude_files",
                               "flag_instrument_functions_exclude_functions"};
  ASSERT_EQ(sizeof order / sizeof order[0], n);
  for (size_t i = 0; i < n; i++) {
    EXPECT_STREQ(cl_vars[i].name, order[i]);
    if (i > 0)
      EXPECT_LT(cl_vars[i - 1].offset, cl_vars[i].offset) << cl_vars[i].name;
  }
  // Option variables follow them, but for the one placed among them and the
  // target bits in target_flags.
  std::set<uint16_t> named_offsets;
  for (size_t i = 0; i < n; i++)
    named_offsets.insert(cl_vars[i].offset);
  for (size_t i = 0; i < cl_options_count; i++) {
    uint16_t offset = cl_options[i].variable_offset;
    if (offset != CL_NO_VARIABLE && !named_offsets.count(offset) &&
        strcmp(cl_options[i].option_text, "-ftamble-encodings=") != 0)
      EXPECT_GT(offset, cl_vars[n - 1].offset) << cl_options[i].option_text;
  }
  std::map<std::string, uint16_t> offsets;
  for (size_t i = 0; i < n; i++)
    offsets[cl_vars[i].name] = cl_vars[i].offset;
  EXPECT_EQ(offsets["selected_tune"], offsetof(tolvar_options, selected_tune));
  EXPECT_EQ(offsets["target_flags"], offsetof(tolvar_options, target_flags));
  // The -ftamble-encodings= variable sits between these two.
  uint16_t tamble = cl_options[row("-ftamble-encodings=")].variable_offset;
  EXPECT_GT(tamble, offsets["debug_struct_ordinary"]);
  EXPECT_LT(tamble, offsets["flag_incremental_link"]);
  // The five target bits share target_flags.
  for (const char *text : {"-mbig-endian", "-mdynamic-no-pic", "-mgeneral-regs-only",
                           "-mlittle-endian", "-mstrict-align"})
    EXPECT_EQ(cl_options[row(text)].variable_offset, offsets["target_flags"]) << text;
  EXPECT_EQ(cl_options[row("-fsigned-char")].variable_offset,
            cl_options[row("-funsigned-char")].variable_offset);
}

} // namespace

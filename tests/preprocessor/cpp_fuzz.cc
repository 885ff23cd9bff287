// Fuzz target: the input is the main file, read through the harness with
// its tokens, macros and dependencies printed, then preprocessed to text,
// in a dialect and a text mode picked by the input's bytes. It is written
// to a file of its own in a private directory, so that its relative
// includes resolve there and never reach the process's own descriptors.
// Includes go at most a few levels deep and enter a few dozen files in
// all: an input that includes itself N times otherwise enters N^depth files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "preprocessor/cpp_reader.h"
#include "tests/preprocessor/cpp_harness.h"
#include "tests/support/fuzz_scratch_dir.h"

namespace {

const char INCLUDE_DEPTH[] = "-fmax-include-depth=4";
const char INCLUDES[] = "-max-includes=16";

// The input's file in the private directory; empty when there is none.
const std::string &input_path() {
  static std::string path;
  if (path.empty() && !fuzz_scratch_dir("cpp-fuzz").empty())
    path = fuzz_scratch_dir("cpp-fuzz") + "/input";
  return path;
}

bool write_input(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f)
    return false;
  bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = input_path();
  if (!path.empty() && write_input(path, data, size)) {
    unsigned int sum = 0;
    for (size_t i = 0; i < size; i++)
      sum += data[i];
    std::string lang = std::string("-lang=") + cpp_harness_lang_name(sum % (ASM + 1));
    std::vector<const char *> argv = {"cpp_fuzz",    lang.c_str(), "-tokens", "-M",
                                      "-MP",         "-dM",        "-files",  "-H",
                                      INCLUDE_DEPTH, INCLUDES};
    // The lexer's optional checks, picked by the input's length.
    static const char *const lexer_flags[] = {
        "-C",        "-Winvalid-utf8", "-Wbidi-chars=any", "-Wimplicit-fallthrough=3",
        "-fmodules", "-trigraphs"};
    for (size_t k = 0; k < sizeof lexer_flags / sizeof *lexer_flags; k++)
      if (size & (size_t{1} << k))
        argv.push_back(lexer_flags[k]);
    argv.push_back(path.c_str());
    // The same input once more as text, with macros expanded at a
    // tracking level the input picks, or in one of the other text modes
    // (half the inputs stay in the ordinary one).
    std::string track = "-ftrack-macro-expansion=" + std::to_string(sum / 7 % 3);
    static const char *const text_modes[] = {"-traditional", "-fpreprocessed",
                                             "-fdirectives-only"};
    unsigned int mode = sum / 21 % 6;
    const char *text_argv[] = {
        "cpp_fuzz",    lang.c_str(),
        "-E",          "-dM",
        INCLUDE_DEPTH, INCLUDES,
        track.c_str(), mode < 3 ? track.c_str() : text_modes[mode - 3],
        path.c_str()};
    FILE *out = fopen("/dev/null", "w");
    if (out) {
      cpp_harness_run(static_cast<int>(argv.size()), argv.data(), out);
      cpp_harness_run(static_cast<int>(sizeof text_argv / sizeof *text_argv), text_argv,
                      out);
      fclose(out);
    }
  }
  return 0;
}

// Times one pass of display-width walking, UTF-8 validation or conversion
// over standard input and prints the seconds it took (benchmarks/
// display_width_bench runs it against python3 and iconv).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "preprocessor/charset_convert.h"
#include "preprocessor/charsets/charset_codec.h"
#include "preprocessor/charsets/display_width.h"

// Reads in 64 KiB chunks until fread returns 0, at end of input or on an error.
static std::string read_all(FILE *f) {
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    data.append(buf, n);
  return data;
}

// Cells of every line, as the diagnostics measure them.
static long walk(const std::string &text) {
  const cpp_char_column_policy policy = {8, 1, cpp_wcwidth};
  long cells = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    // Each line is measured on its own, without its newline; a last line with no newline ends at
    // the end of TEXT.
    cpp_display_width_computation dw(text.data() + start, end - start, policy);
    while (!dw.at_end())
      dw.process_next_codepoint(nullptr);
    cells += dw.cells_consumed();
    // Moves past the newline; after a last line without one, START exceeds the size and the loop
    // ends.
    start = end + 1;
  }
  return cells;
}

// Returns the number of bytes written; any failure ends the program, so no failed run is reported
// as a time.
static long convert(const cset_converter &conv, const std::string &input) {
  // The output buffer starts at the input's size.
  _cpp_strbuf out = {static_cast<unsigned char *>(malloc(input.size())), input.size(), 0};
  if (!conv.convert_fn(conv.handle, reinterpret_cast<const unsigned char *>(input.data()),
                       input.size(), &out)) {
    fprintf(stderr, "conversion failed\n");
    exit(1);
  }
  long used = static_cast<long>(out.used);
  free(out.data);
  return used;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr,
            "usage: display_width_benchmark walk|validate|builtin|iconv < text\n");
    return 2;
  }
  std::string mode = argv[1];
  std::string text = read_all(stdin);
  // The conversions read UTF-16LE, made outside the timed part.
  std::string utf16;
  // Both converters are built before timing, so their setup is not counted.
  cset_converter to_utf16 = init_iconv_desc(nullptr, "UTF-16LE", "UTF-8");
  cset_converter from_utf16 = init_iconv_desc(nullptr, "UTF-8", "UTF-16LE");
  if (mode == "builtin" || mode == "iconv") {
    // The UTF-16LE input is made here, outside the timed part, from a one-byte starting buffer.
    _cpp_strbuf out = {static_cast<unsigned char *>(malloc(1)), 1, 0};
    convert_utf8_utf16(to_utf16.handle,
                       reinterpret_cast<const unsigned char *>(text.data()), text.size(),
                       &out);
    utf16.assign(reinterpret_cast<char *>(out.data), out.used);
    free(out.data);
    if (mode == "iconv") {
      // In iconv mode the function and handle are replaced by iconv's, so the same convert call
      // measures iconv instead of the built-in path.
      from_utf16.convert_fn = convert_using_iconv;
      from_utf16.handle = iconv_open("UTF-8", "UTF-16LE");
    }
  }
  // Only the selected operation lies between BEGIN and END.
  auto begin = std::chrono::steady_clock::now();
  long result;
  if (mode == "walk")
    result = walk(text);
  else if (mode == "validate")
    result = cpp_valid_utf8_p(text.data(), text.size());
  else
    result = convert(from_utf16, utf16);
  auto end = std::chrono::steady_clock::now();
  // Prints the result beside the time so that the work has a visible use.
  printf("%.9f %ld\n", std::chrono::duration<double>(end - begin).count(), result);
  return 0;
}

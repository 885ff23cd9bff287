// Macro expansion against clang -E -P: a generated 10 MiB file full of
// macro invocations (pasting, stringification, variadic and __VA_OPT__
// macros, nested arguments), and a file including the standard C headers
// (searched where clang searches them, with clang's predefined macros).
// Each round runs both sides one after the other, each in a child process;
// prints the median wall time and peak resident size of each side and the
// median per-round ratios ours / clang. Usage: [ROUNDS]
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchmarks/preprocessor_bench.h"
#include "benchmarks/temp_pattern.h"
#include "preprocessor/cpp_dir.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"

namespace {

std::string generated_source() {
  std::string s = "#define CAT(a, b) a ## b\n"
                  "#define XCAT(a, b) CAT(a, b)\n"
                  "#define STR(...) #__VA_ARGS__\n"
                  "#define XSTR(...) STR(__VA_ARGS__)\n"
                  "#define ID(x) x\n"
                  "#define APPLY(f, ...) f(__VA_ARGS__)\n"
                  "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
                  "#define VA(...) __VA_OPT__(va(__VA_ARGS__))\n"
                  "#define K 42\n"
                  "#define LIST(x) x, x + 1, x + 2, x + 3\n";
  for (unsigned n = 0; s.size() < 10u << 20; n++) {
    std::string v = std::to_string(n);
    s += "int XCAT(v, " + v + ") = MAX(ID(" + v + "), K) + APPLY(MAX, ID(ID(" + v +
         ")), K);\n"
         "const char *XCAT(s, " +
         v + ") = XSTR(LIST(" + v + ")); int XCAT(l, " + v + ")[] = { LIST(K) }; VA(" +
         v + ", K) VA()\n";
  }
  return s;
}

// The directories clang searches for <...>, in its order.
std::vector<std::string> clang_include_dirs() {
  std::vector<std::string> dirs;
  FILE *p = popen("clang -std=c17 -E -v -x c /dev/null -o /dev/null 2>&1", "r");
  if (!p)
    return dirs;
  char line[4096];
  bool in_list = false;
  while (fgets(line, sizeof line, p)) {
    std::string l(line);
    if (l.find("#include <...> search starts here:") == 0)
      in_list = true;
    else if (l.find("End of search list.") == 0)
      in_list = false;
    else if (in_list && l.size() > 2 && l[0] == ' ')
      dirs.push_back(l.substr(1, l.size() - 2));
  }
  pclose(p);
  return dirs;
}

// clang's predefined macros as #define lines, without the ones every
// preprocessor defines itself, so that both sides see one macro set.
std::string clang_predefined_macros() {
  std::string text;
  FILE *p = popen("clang -std=c17 -dM -E -x c /dev/null 2>/dev/null", "r");
  if (!p)
    return text;
  char line[4096];
  while (fgets(line, sizeof line, p))
    if (strncmp(line, "#define __STDC", 14) != 0)
      text += line;
  pclose(p);
  return text;
}

std::vector<cpp_dir *> search_chain;

// Preprocesses PATH to /dev/null in the current process.
void run_ours(const char *path) {
  line_maps table = {};
  linemap_init(&table, 1);
  // Ranges packed into locations, as a compiler sets up its table.
  table.default_range_bits = 5;
  cpp_reader *pfile = cpp_create_reader(STDC17, nullptr, &table);
  pfile->cb.diagnostic = quiet;
  if (!search_chain.empty())
    cpp_set_include_chains(pfile, search_chain[0], search_chain[0], false);
  cpp_post_options(pfile);
  FILE *out = fopen("/dev/null", "w");
  if (cpp_read_main_file(pfile, path)) {
    cpp_init_builtins(pfile, true);
    for (;;) {
      const cpp_token *t = cpp_get_token(pfile);
      if (t->type == CPP_EOF)
        break;
      if (t->type != CPP_PADDING)
        cpp_output_token(t, out);
    }
  }
  fclose(out);
  _exit(0);
}

struct result {
  double seconds;
  double peak_mib;
};

// Runs CHILD in a forked process and measures it.
template <typename F> result measure(F child) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0)
    child();
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, usage.ru_maxrss / 1024.0};
}

void report(const char *name, const std::vector<result> &ours,
            const std::vector<result> &clang) {
  std::vector<double> ot, ct, om, cm, tr, mr;
  for (size_t i = 0; i < ours.size(); i++) {
    ot.push_back(ours[i].seconds);
    ct.push_back(clang[i].seconds);
    om.push_back(ours[i].peak_mib);
    cm.push_back(clang[i].peak_mib);
    tr.push_back(ours[i].seconds / clang[i].seconds);
    mr.push_back(ours[i].peak_mib / clang[i].peak_mib);
  }
  printf("%-10s ours %.3f s %.1f MiB   clang %.3f s %.1f MiB   ratio time %.2f "
         "memory %.2f\n",
         name, median(ot), median(om), median(ct), median(cm), median(tr), median(mr));
}

} // namespace

int main(int argc, char **argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 5;
  std::string dir = temp_pattern("macro-rate");
  if (!mkdtemp(dir.data()))
    return 1;
  std::string gen = std::string(dir) + "/gen.c", hdr = std::string(dir) + "/headers.c";
  FILE *f = fopen(gen.c_str(), "w");
  std::string text = generated_source();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  // The headers file: ours reads clang's predefined macros first.
  std::string predef = std::string(dir) + "/predef.h",
              hdr_ours = std::string(dir) + "/headers-ours.c";
  f = fopen(predef.c_str(), "w");
  fputs(clang_predefined_macros().c_str(), f);
  fclose(f);
  std::string includes;
  for (const char *h : {"assert", "ctype", "errno", "float", "inttypes", "limits",
                        "locale", "math", "setjmp", "signal", "stdarg", "stddef",
                        "stdint", "stdio", "stdlib", "string", "time", "wchar"})
    includes += std::string("#include <") + h + ".h>\n";
  f = fopen(hdr.c_str(), "w");
  fputs(includes.c_str(), f);
  fclose(f);
  f = fopen(hdr_ours.c_str(), "w");
  fprintf(f, "#include \"%s\"\n%s", predef.c_str(), includes.c_str());
  fclose(f);
  for (const std::string &d : clang_include_dirs()) {
    cpp_dir *entry = static_cast<cpp_dir *>(calloc(1, sizeof(cpp_dir)));
    entry->path_name = strdup(d.c_str());
    entry->path_len = static_cast<unsigned int>(d.size());
    entry->system_level = 1;
    if (!search_chain.empty())
      search_chain.back()->next_dir = entry;
    search_chain.push_back(entry);
  }

  for (const std::string &path : {gen, hdr}) {
    std::vector<result> ours, clang;
    const std::string &our_path = path == hdr ? hdr_ours : path;
    for (int r = 0; r < rounds; r++) {
      ours.push_back(measure([&] { run_ours(our_path.c_str()); }));
      clang.push_back(measure([&] {
        freopen("/dev/null", "w", stderr);
        execlp("clang", "clang", "-std=c17", "-E", "-P", path.c_str(), "-o", "/dev/null",
               static_cast<char *>(nullptr));
        _exit(127);
      }));
    }
    report(path == gen ? "generated" : "headers", ours, clang);
  }
  unlink(gen.c_str());
  unlink(hdr.c_str());
  unlink(hdr_ours.c_str());
  unlink(predef.c_str());
  rmdir(dir.c_str());
  return 0;
}

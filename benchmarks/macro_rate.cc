// Macro expansion against clang -E -P: a generated 10 MiB file full of
// macro invocations (pasting, stringification, variadic and __VA_OPT__
// macros, nested arguments), and a file including the standard C headers.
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
#include <string>
#include <vector>

#include "preprocessor/cpp_init.h"
#include "preprocessor/line_map_build.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_spell.h"

namespace {

bool quiet(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
           const char *, va_list *) {
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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

// Preprocesses PATH to /dev/null in the current process.
void run_ours(const char *path) {
  line_maps table = {};
  linemap_init(&table, 1);
  cpp_reader *pfile = cpp_create_reader(STDC17, nullptr, &table);
  pfile->cb.diagnostic = quiet;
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
  char dir[] = "/tmp/macro-rate-XXXXXX";
  if (!mkdtemp(dir))
    return 1;
  std::string gen = std::string(dir) + "/gen.c", hdr = std::string(dir) + "/headers.c";
  FILE *f = fopen(gen.c_str(), "w");
  std::string text = generated_source();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  f = fopen(hdr.c_str(), "w");
  for (const char *h : {"assert", "ctype", "errno", "float", "inttypes", "limits",
                        "locale", "math", "setjmp", "signal", "stdarg", "stddef",
                        "stdint", "stdio", "stdlib", "string", "time", "wchar"})
    fprintf(f, "#include <%s.h>\n", h);
  fclose(f);

  for (const std::string &path : {gen, hdr}) {
    std::vector<result> ours, clang;
    for (int r = 0; r < rounds; r++) {
      ours.push_back(measure([&] { run_ours(path.c_str()); }));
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
  rmdir(dir);
  return 0;
}

// A stand-in for the toolchain's sibling programs (compilers proper,
// assembler, linker): one program installed under each of their names.
//
// It records each run in the directory $STANDIN_RECORDS (when set) as a file
// "NNNN" (numbered in the order the runs began) holding its arguments, working directory
// and environment, NUL-separated, each group after a line naming it. It reads the
// arguments an @FILE word holds in its place, writes every output it is asked for
// (-o FILE, -o - for standard output, -fdump-final-insns= FILE) and reads standard
// input when an argument is "-".
//
// It behaves as the program it stands for would, as far as a driver can tell: it
// names itself by the name it was run as, fails on an input file it cannot read,
// writes its inputs under line markers to standard output for -E without -o, and
// asked for --help, --target-help or --version it prints a line and makes nothing.
// Asked for dependencies (-MD FILE, -MMD FILE, -M, -MM, with -MF, -MT, -MQ, -MP) it
// writes a make rule: the object depends on the source and on the headers the
// source names in #include "..." lines, found beside the file naming them or in
// the -iquote and -I directories (it reads no conditionals, and skips a header it
// cannot find). -M and -MM write only the rule, to -MF, -o or standard output.
//
// A line of an input file can tell it what to do instead of succeeding:
//   standin: exit N          exit with status N
//   standin: signal NAME     die of signal NAME (SEGV, KILL, TERM, PIPE, ...)
//   standin: wait FILE       create FILE.running, then wait until FILE exists
//   standin: dump-differs    the second -fcompare-debug run dumps other text
//   standin: fail-after-output N   write the outputs, then exit with N
//   standin: busy MS         use MS milliseconds of processor time first
//   standin: parent-files N  let the program that ran it open files below N only
// Only the program that reads the source itself obeys: its outputs carry no
// such line.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/argv.h"

extern char **environ;

namespace {

// The name it was run as: the sibling it stands for.
const char *tool_name = "standin";

std::string read_all(FILE *f) {
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, n);
  return text;
}

bool write_file(const std::string &name, const std::string &text) {
  if (name == "-") {
    fwrite(text.data(), 1, text.size(), stdout);
    return fflush(stdout) == 0;
  }
  FILE *f = fopen(name.c_str(), "wb");
  if (!f)
    return false;
  fwrite(text.data(), 1, text.size(), f);
  return fclose(f) == 0;
}

// The next free record name in DIR: records sort in the order runs began.
void record_run(const char *dir, int argc, char **argv) {
  std::string text = "argv\n";
  for (int i = 0; i < argc; i++)
    text += std::string(argv[i]) + '\0';
  char cwd[4096];
  text += "\ncwd\n" + std::string(getcwd(cwd, sizeof cwd) ? cwd : "?") + '\0';
  text += "\nenv\n";
  for (char **e = environ; *e; e++)
    text += std::string(*e) + '\0';
  for (int n = 1; n < 100000; n++) {
    char name[64];
    snprintf(name, sizeof name, "/%04d", n);
    std::string path = dir + std::string(name);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      break;
    ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    if (written == (ssize_t)text.size())
      return;
    break;
  }
  fprintf(stderr, "%s: cannot record the run in %s\n", tool_name, dir);
  exit(97);
}

int signal_number(const std::string &name) {
  static const struct {
    const char *name;
    int number;
  } signals[] = {{"SEGV", SIGSEGV}, {"KILL", SIGKILL}, {"TERM", SIGTERM},
                 {"PIPE", SIGPIPE}, {"INT", SIGINT},   {"ABRT", SIGABRT},
                 {"HUP", SIGHUP},   {"BUS", SIGBUS},   {"ILL", SIGILL}};
  for (const auto &s : signals)
    if (name == s.name)
      return s.number;
  return 0;
}

void die_of(int signum) {
  signal(signum, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signum);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signum);
  _exit(98);
}

// Obeys the "standin:" lines of TEXT.
void obey(const std::string &text, bool second_run, bool *dump_differs, int *status) {
  size_t at = 0;
  while ((at = text.find("standin: ", at)) != std::string::npos) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at + 9, end == std::string::npos ? end : end - at - 9);
    at += 9;
    std::string word = line.substr(0, line.find(' '));
    std::string arg =
        line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (word == "exit") {
      exit(atoi(arg.c_str()));
    } else if (word == "signal") {
      if (int signum = signal_number(arg))
        die_of(signum);
    } else if (word == "wait") {
      write_file(arg + ".running", "");
      struct stat st;
      for (int i = 0; i < 600 && stat(arg.c_str(), &st) != 0; i++)
        usleep(50000);
    } else if (word == "busy") {
      clock_t until = clock() + (clock_t)(atol(arg.c_str()) * (CLOCKS_PER_SEC / 1000));
      for (volatile unsigned spin = 0; clock() < until; spin++) {
      }
    } else if (word == "parent-files") {
      // The driver cannot make its next temporary file.
      struct rlimit limit;
      if (prlimit(getppid(), RLIMIT_NOFILE, nullptr, &limit) == 0) {
        limit.rlim_cur = (rlim_t)atol(arg.c_str());
        prlimit(getppid(), RLIMIT_NOFILE, &limit, nullptr);
      }
    } else if (word == "fail-after-output") {
      *status = atoi(arg.c_str());
    } else if (word == "dump-differs") {
      *dump_differs = second_run;
    }
  }
}

// How many of the following words belong to option A: the separate-value
// options of the compilers proper, the assembler and the linkers, whose values
// are not inputs.
int value_words(const std::string &a) {
  // clang-format off
  static const char *const one[] = {
      "-o", "-MF", "-MT", "-MQ", "-dumpbase", "-dumpbase-ext", "-dumpdir", "-auxbase",
      "-auxbase-strip", "-aux-info", "-arch", "-include", "-imacros", "-iprefix",
      "-iwithprefix", "-iwithprefixbefore", "-isystem", "-idirafter", "-iquote",
      "-isysroot", "-imultilib", "-imultiarch", "-D", "-U", "-I", "-A", "-L", "-F", "-J",
      "--output-pch", "-fintrinsic-modules-path", "-syslibroot", "-lto-wrapper", "-e",
      "-u", "-exported_symbol", "-rpath", "-framework", "-filelist", "-multiply_defined",
      "-allowable_client", "-bundle_loader", "-client_name", "-install_name",
      "-dylib_install_name", "-dylib_current_version", "-dylib_compatibility_version"};
  // clang-format on
  static const struct {
    const char *name;
    int words;
  } more[] = {{"-platform_version", 3}, {"-sectcreate", 3},       {"-sectalign", 3},
              {"-sectorder", 3},        {"-segcreate", 3},        {"-segprot", 3},
              {"-segaddr", 2},          {"-sectobjectsymbols", 2}};
  for (const char *o : one)
    if (a == o)
      return 1;
  for (const auto &o : more)
    if (a == o.name)
      return o.words;
  return 0;
}

// Whether WORD names a file by its suffix (".c", ".s", ".o", ...). The values
// of options the table above does not know (passed with -Wa, -Wl or
// -Xlinker) are rarely such names, so only these must be readable.
bool file_name(const std::string &word) {
  size_t dot = word.rfind('.');
  if (dot == std::string::npos || dot + 1 == word.size())
    return false;
  size_t slash = word.rfind('/');
  if (slash != std::string::npos && slash > dot)
    return false;
  return isalpha((unsigned char)word[dot + 1]) != 0;
}

bool info_request(const std::string &a) {
  return a == "--help" || a.rfind("--help=", 0) == 0 || a == "--target-help" ||
         a == "--version";
}

// What was asked of the dependency output.
struct Deps {
  bool wanted = false; // -MD, -MMD, -M, -MM
  bool only = false;   // -M, -MM: the rule instead of the outputs
  bool phony = false;  // -MP
  std::string file;    // -MD FILE, -MMD FILE, -MF FILE: the last one given
  std::vector<std::string> targets, quoted_targets; // -MT, -MQ
  std::vector<std::string> iquote, include;         // -iquote, -I
};

// Whether argv[*i] is option NAME with its value, joined or in the next word
// (then *i moves to it).
bool option_value(const char *name, int argc, char **argv, int *i, std::string *value) {
  std::string a = argv[*i];
  size_t n = strlen(name);
  if (a.compare(0, n, name) != 0)
    return false;
  if (a.size() > n) {
    *value = a.substr(n);
    return true;
  }
  if (*i + 1 >= argc)
    return false;
  *value = argv[++*i];
  return true;
}

// NAME without its leading "./", as a compiler names files in a rule.
std::string without_dot_slash(std::string name) {
  while (name.size() > 2 && name[0] == '.' && name[1] == '/') {
    size_t at = 2;
    while (at < name.size() && name[at] == '/')
      at++;
    name.erase(0, at);
  }
  return name;
}

// NAME quoted for make: '$' doubled, '#', blanks, ':' and '|' after a
// backslash, and the backslashes before an escaped blank doubled. False for a
// name no quoting carries through make.
bool make_quote(const std::string &name, std::string *quoted) {
  if (name.find_first_of("\n\r;=") != std::string::npos ||
      (!name.empty() && name.back() == '\\'))
    return false;
  quoted->clear();
  size_t slashes = 0;
  for (char c : name) {
    if (c == '\\') {
      slashes++;
    } else {
      if (c == '$')
        *quoted += '$';
      else if (c == ' ' || c == '\t' || c == ':' || c == '|')
        quoted->append(slashes + 1, '\\');
      else if (c == '#')
        *quoted += '\\';
      slashes = 0;
    }
    *quoted += c;
  }
  return true;
}

// The file NAME found from the directory of INCLUDER or from DIRS, as a
// compiler would name it; empty when there is none.
std::string find_header(const std::string &name, const std::string &includer,
                        const Deps &deps) {
  struct stat st;
  auto found = [&st](const std::string &path) {
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  if (name[0] == '/')
    return found(name) ? name : "";
  std::string beside = includer.substr(0, includer.rfind('/') + 1) + name;
  if (found(beside))
    return beside;
  for (const auto *dirs : {&deps.iquote, &deps.include})
    for (const std::string &dir : *dirs) {
      std::string path = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name;
      if (found(path))
        return path;
    }
  return "";
}

// Whether FILE is one not read before; SEEN holds the files read, by device
// and inode, so that a header named twice or a cycle of includes ends.
bool first_visit(const std::string &file, std::vector<std::pair<dev_t, ino_t>> *seen) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0)
    return false;
  std::pair<dev_t, ino_t> id = {st.st_dev, st.st_ino};
  if (std::find(seen->begin(), seen->end(), id) != seen->end())
    return false;
  seen->push_back(id);
  return true;
}

// Adds to HEADERS the headers FILE names in #include "..." lines, each before
// those it names in turn, as a preprocessor opens them.
void add_headers(const std::string &file, const Deps &deps,
                 std::vector<std::pair<dev_t, ino_t>> *seen,
                 std::vector<std::string> *headers) {
  FILE *f = fopen(file.c_str(), "rb");
  if (!f)
    return;
  std::string text = read_all(f);
  fclose(f);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#')
      continue;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0)
      continue;
    p = line.find_first_not_of(" \t", p + 7);
    if (p == std::string::npos || line[p] != '"')
      continue;
    size_t close = line.find('"', p + 1);
    if (close == std::string::npos || close == p + 1)
      continue;
    std::string header = find_header(line.substr(p + 1, close - p - 1), file, deps);
    if (header.empty() || !first_visit(header, seen))
      continue;
    headers->push_back(header);
    add_headers(header, deps, seen, headers);
  }
}

// NAME as a prerequisite or target of a rule, after a space when it is not the
// first; false, after a message naming it, when make could not read it.
bool add_quoted(const std::string &name, std::string *rule) {
  std::string quoted;
  if (!make_quote(without_dot_slash(name), &quoted)) {
    fprintf(stderr, "%s: error: cannot write '%s' as a Make dependency\n", tool_name,
            name.c_str());
    return false;
  }
  *rule += (rule->empty() || rule->back() == '\n' ? "" : " ") + quoted;
  return true;
}

// The make rule for SOURCES: the -MT targets as given and the -MQ ones
// quoted, else the object named after the first source; the sources and
// their headers as prerequisites; with -MP an empty rule for each header, so
// that make goes on when one is removed. False when make could not read a
// name.
bool dependency_rule(const Deps &deps, const std::vector<std::string> &sources,
                     std::string *rule) {
  rule->clear();
  for (const std::string &t : deps.targets)
    *rule += (rule->empty() ? "" : " ") + without_dot_slash(t);
  std::vector<std::string> quoted_targets = deps.quoted_targets;
  if (deps.targets.empty() && quoted_targets.empty()) {
    std::string base = sources.empty() ? "-" : sources[0];
    base = base.substr(base.rfind('/') + 1);
    quoted_targets.push_back(base == "-" ? base : base.substr(0, base.rfind('.')) + ".o");
  }
  for (const std::string &t : quoted_targets)
    if (!add_quoted(t, rule))
      return false;
  *rule += ":";
  // A source named twice (as the Fortran compiler gets it) is one prerequisite.
  std::vector<std::pair<dev_t, ino_t>> seen;
  std::vector<std::string> headers;
  for (const std::string &source : sources)
    if (first_visit(source, &seen)) {
      if (!add_quoted(source, rule))
        return false;
      add_headers(source, deps, &seen, &headers);
    }
  std::string phony;
  for (const std::string &header : headers) {
    if (!add_quoted(header, rule) || (deps.phony && !add_quoted(header, &phony)))
      return false;
    if (deps.phony)
      phony += ":\n";
  }
  *rule += "\n" + phony;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  std::string tool = argv[0];
  tool = tool.substr(tool.rfind('/') + 1);
  tool_name = tool.c_str();
  if (const char *log = getenv("STANDIN_RECORDS"))
    if (*log)
      record_run(log, argc, argv);
  // An @FILE word stands for the words the file holds; one that cannot be
  // read stays, and fails below as an input that cannot be read.
  expandargv(&argc, &argv);

  std::vector<std::string> outputs, inputs;
  std::string dump, value;
  Deps deps;
  bool read_stdin = false, second_run = false, preprocess = false, help = false,
       version = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      outputs.push_back(argv[++i]);
    } else if ((a == "-MD" || a == "-MMD") && i + 1 < argc) {
      deps.wanted = true;
      deps.file = argv[++i];
    } else if (a == "-M" || a == "-MM") {
      deps.wanted = deps.only = true;
    } else if (a == "-MP") {
      deps.phony = true;
    } else if (option_value("-MF", argc, argv, &i, &value)) {
      deps.file = value;
    } else if (option_value("-MT", argc, argv, &i, &value)) {
      deps.targets.push_back(value);
    } else if (option_value("-MQ", argc, argv, &i, &value)) {
      deps.quoted_targets.push_back(value);
    } else if (option_value("-iquote", argc, argv, &i, &value)) {
      deps.iquote.push_back(value);
    } else if (option_value("-I", argc, argv, &i, &value)) {
      deps.include.push_back(value);
    } else if (a.rfind("-fdump-final-insns=", 0) == 0) {
      dump = a.substr(strlen("-fdump-final-insns="));
    } else if (a == "-fcompare-debug-second") {
      second_run = true;
    } else if (a == "-E") {
      preprocess = true;
    } else if (a == "--version") {
      version = true;
    } else if (info_request(a)) {
      help = true;
    } else if (a == "-") {
      read_stdin = true;
    } else if (int words = value_words(a)) {
      i += words;
    } else if (a[0] != '-') {
      inputs.push_back(a);
    }
  }

  // A run that only asks for help or the version makes nothing.
  if (help || version) {
    if (version)
      printf("%s (tolvar stand-in)\n", tool_name);
    if (help)
      printf("Usage: %s [options] file...\nA stand-in: it takes any option and "
             "writes a placeholder for each output.\n",
             tool_name);
    return fflush(stdout) == 0 ? 0 : 1;
  }

  // What the inputs say; the tool's product names them. Preprocessing
  // without -o shows the inputs themselves, each after a line marker.
  std::string product = tool + " output from", preprocessed;
  bool dump_differs = false;
  int status = 0;
  if (read_stdin) {
    std::string text = read_all(stdin);
    obey(text, second_run, &dump_differs, &status);
    product += " <stdin>";
    preprocessed += "# 1 \"<stdin>\"\n" + text;
  }
  std::vector<std::string> sources; // the inputs read
  for (const std::string &name : inputs) {
    FILE *f = fopen(name.c_str(), "rb");
    int error = errno;
    // A word that expansion left is a response file it could not read.
    if (!f && name[0] == '@' && access(name.c_str() + 1, R_OK) != 0)
      error = errno;
    if (!f && !file_name(name) && name[0] != '@')
      continue;
    if (!f) {
      fprintf(stderr, "%s: error: %s: %s\n", tool_name, name.c_str(), strerror(error));
      return 1;
    }
    std::string text = read_all(f);
    fclose(f);
    obey(text, second_run, &dump_differs, &status);
    sources.push_back(name);
    product += " " + name.substr(name.rfind('/') + 1);
    preprocessed += "# 1 \"" + name + "\"\n" + text;
  }
  product += "\n";

  std::string rule;
  if (deps.wanted && !dependency_rule(deps, sources, &rule))
    return 1;
  // -M and -MM make the rule alone: to -MF, else -o, else standard output.
  if (deps.only) {
    std::string to = !deps.file.empty() ? deps.file : outputs.empty() ? "-" : outputs[0];
    if (!write_file(to, rule)) {
      fprintf(stderr, "%s: cannot write %s\n", tool_name, to.c_str());
      return 96;
    }
    return status;
  }

  if (preprocess && outputs.empty() && !write_file("-", preprocessed)) {
    fprintf(stderr, "%s: cannot write to standard output\n", tool_name);
    return 96;
  }
  for (const std::string &name : outputs)
    if (!write_file(name, product)) {
      fprintf(stderr, "%s: cannot write %s\n", tool_name, name.c_str());
      return 96;
    }
  if (deps.wanted && !write_file(deps.file, rule)) {
    fprintf(stderr, "%s: cannot write %s\n", tool_name, deps.file.c_str());
    return 96;
  }
  if (!dump.empty() &&
      !write_file(dump, dump_differs ? "final insns, second run\n" : "final insns\n")) {
    fprintf(stderr, "%s: cannot write %s\n", tool_name, dump.c_str());
    return 96;
  }
  return status;
}

// A stand-in for the toolchain's sibling programs (compilers proper,
// assembler, linker): one program installed under each of their names.
//
// It records each run in the directory $STANDIN_RECORDS (when set) as a file
// "NNNN" (numbered in the order the runs began) holding its arguments, working directory
// and environment, NUL-separated, each group after a line naming it. It writes every
// output it is asked for (-o FILE, -o - for standard output, -fdump-final-insns= FILE,
// -MF FILE) and reads standard input when an argument is "-".
//
// It behaves as the program it stands for would, as far as a driver can tell: it
// names itself by the name it was run as, fails on an input file it cannot read,
// writes its inputs under line markers to standard output for -E without -o, and
// asked for --help, --target-help or --version it prints a line and makes nothing.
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
#include <vector>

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

} // namespace

int main(int argc, char **argv) {
  std::string tool = argv[0];
  tool = tool.substr(tool.rfind('/') + 1);
  tool_name = tool.c_str();
  if (const char *log = getenv("STANDIN_RECORDS"))
    if (*log)
      record_run(log, argc, argv);

  std::vector<std::string> outputs, inputs;
  std::string dump;
  bool read_stdin = false, second_run = false, preprocess = false, help = false,
       version = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc)
      outputs.push_back(argv[++i]);
    else if (a == "-MF" && i + 1 < argc)
      outputs.push_back(argv[++i]);
    else if (a.rfind("-fdump-final-insns=", 0) == 0)
      dump = a.substr(strlen("-fdump-final-insns="));
    else if (a == "-fcompare-debug-second")
      second_run = true;
    else if (a == "-E")
      preprocess = true;
    else if (a == "--version")
      version = true;
    else if (info_request(a))
      help = true;
    else if (a == "-")
      read_stdin = true;
    else if (int words = value_words(a))
      i += words;
    else if (a[0] != '-' && a[0] != '@')
      inputs.push_back(a);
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
  for (const std::string &name : inputs) {
    FILE *f = fopen(name.c_str(), "rb");
    if (!f && !file_name(name))
      continue;
    if (!f) {
      fprintf(stderr, "%s: error: %s: %s\n", tool_name, name.c_str(), strerror(errno));
      return 1;
    }
    std::string text = read_all(f);
    fclose(f);
    obey(text, second_run, &dump_differs, &status);
    product += " " + name.substr(name.rfind('/') + 1);
    preprocessed += "# 1 \"" + name + "\"\n" + text;
  }
  product += "\n";

  if (preprocess && outputs.empty() && !write_file("-", preprocessed)) {
    fprintf(stderr, "%s: cannot write to standard output\n", tool_name);
    return 96;
  }
  for (const std::string &name : outputs)
    if (!write_file(name, product)) {
      fprintf(stderr, "%s: cannot write %s\n", tool_name, name.c_str());
      return 96;
    }
  if (!dump.empty() &&
      !write_file(dump, dump_differs ? "final insns, second run\n" : "final insns\n")) {
    fprintf(stderr, "%s: cannot write %s\n", tool_name, dump.c_str());
    return 96;
  }
  return status;
}

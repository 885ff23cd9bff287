// Child execution: running the spec interpreter's commands, their statuses
// and times, the temporary-file queues and the fatal-signal handler.
#include "driver/child_execution.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "driver/crash_report.h"
#include "driver/driver_options.h"
#include "driver/lookup_epoch.h"
#include "driver/search_prefixes.h"
#include "driver/spec_interpreter.h"
#include "options/option_state.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/filenames.h"
#include "support/pex.h"
#include "support/platform/arg_string_limit.h"
#include "support/platform/ns_get_environ.h"
#include "support/safe_ctype.h"

int signal_count;
int greatest_status = 1;
int execution_count;
int (*execute_hook)();

namespace {

struct temp_file_entry {
  char *name;
  temp_file_entry *next;
};

// A list, newest first, which the signal handler walks. Once it is long,
// a set of the names it holds sits beside it, so that a link of many inputs
// queues each in constant time; a compile of a few inputs scans the list
// instead and never builds (or pages in) a hash table. Names compare
// exactly: two temporary names that differ only in case are two files on a
// case-sensitive file system.
struct temp_file_queue {
  temp_file_entry *head = nullptr;
  size_t length = 0;
  std::unordered_set<std::string_view> *names = nullptr; // views of the entries' names
};

// A scan of this many names is cheap next to making a temporary file; past
// it the set keeps queueing constant-time.
constexpr size_t indexed_queue_length = 16;

temp_file_queue always_delete_queue;
temp_file_queue failure_delete_queue;

bool queued(const temp_file_queue &queue, const char *name) {
  if (queue.names)
    return queue.names->count(name) != 0;
  for (const temp_file_entry *t = queue.head; t; t = t->next)
    if (strcmp(t->name, name) == 0)
      return true;
  return false;
}

// T joins the queue's set, which is made when the queue grows long.
void index_entry(temp_file_queue &queue, const temp_file_entry *t) {
  if (queue.names) {
    queue.names->insert(t->name);
  } else if (queue.length >= indexed_queue_length) {
    queue.names = new std::unordered_set<std::string_view>;
    for (const temp_file_entry *e = t; e; e = e->next)
      queue.names->insert(e->name);
  }
}

// Every entry is gone.
void forget_entries(temp_file_queue &queue) {
  delete queue.names;
  queue.names = nullptr;
  queue.length = 0;
}

void enqueue(temp_file_queue &queue, const char *name) {
  if (queued(queue, name))
    return;
  temp_file_entry *t = new temp_file_entry{xstrdup(name), queue.head};
  queue.length++;
  index_entry(queue, t);
  // The entry and its name are written before the handler can reach them.
  std::atomic_signal_fence(std::memory_order_release);
  queue.head = t;
}

// Frees an entry that the list no longer reaches: the unlinking store
// comes first, so the handler never walks into freed memory.
void free_unlinked(temp_file_entry *t) {
  std::atomic_signal_fence(std::memory_order_release);
  free(t->name);
  delete t;
}

} // namespace

namespace {

struct command {
  const char *prog; // the program name as the spec wrote it
  char *full_path;  // the program found in the exec prefixes, or null
  std::vector<const char *> argv;
};

// The -wrapper list split at commas: runs of commas count as one, leading
// ones are dropped and a trailing one gives a final empty piece.
std::vector<std::string> split_wrapper(const char *list) {
  std::vector<std::string> pieces;
  const char *p = list;
  while (*p == ',')
    p++;
  if (!*p)
    return pieces;
  for (;;) {
    const char *end = strchr(p, ',');
    if (!end) {
      pieces.emplace_back(p);
      break;
    }
    pieces.emplace_back(p, end);
    p = end;
    while (*p == ',')
      p++;
    if (!*p) {
      pieces.emplace_back("");
      break;
    }
  }
  return pieces;
}

bool plain_word(const char *w) {
  if (!*w)
    return false;
  for (; *w; w++)
    if (!ISALNUM(*w) && !strchr("_/-.", *w))
      return false;
  return true;
}

// W between double quotes, with a backslash before each character of ESCAPE.
void append_quoted(std::string &out, const char *w, const char *escape) {
  out += '"';
  for (;;) {
    size_t plain = strcspn(w, escape);
    out.append(w, plain);
    w += plain;
    if (!*w)
      break;
    out += '\\';
    out += *w++;
  }
  out += '"';
}

// The -v and -### echo: backquotes are escaped too, so that a line pasted
// into a shell runs no command of its own.
void echo_commands(const std::vector<command> &commands) {
  std::string out;
  if (dopts.print_help_list)
    out += '\n';
  for (size_t i = 0; i < commands.size(); i++) {
    for (const char *w : commands[i].argv) {
      if (!w)
        break;
      out += ' ';
      if (!*w)
        out += "\"\"";
      else if (!dopts.verbose_only_flag || plain_word(w))
        out += w;
      else
        append_quoted(out, w, "\"\\$`");
    }
    out += i + 1 < commands.size() ? " |\n" : "\n";
  }
  fputs(out.c_str(), stderr);
  fflush(stderr);
}

// A program refused with E2BIG: unless one of its own words is too long,
// the environment is what the system refused (the options string grows
// with the command line), so say so, naming the variable to blame.
void blame_environment(const command &c) {
  size_t limit = arg_string_limit();
  size_t words = 0;
  for (const char *w : c.argv) {
    if (!w)
      break;
    size_t size = strlen(w) + 1;
    if (limit && size > limit)
      return;
    words += size;
  }
  const char *largest = nullptr;
  size_t largest_size = 0, total = 0;
  for (char **e = *_NSGetEnviron(); *e; e++) {
    size_t size = strlen(*e) + 1;
    total += size;
    if (size > largest_size) {
      largest = *e;
      largest_size = size;
    }
  }
  if (!largest)
    return;
  std::string name = escaped_text(std::string(largest, strcspn(largest, "=")).c_str());
  if (limit && largest_size > limit)
    fatal_error(NO_LOCATION,
                "environment variable %qs is %zu bytes, over the system's limit of %zu "
                "for one variable",
                name.c_str(), largest_size, limit);
  if (total > words)
    fatal_error(NO_LOCATION,
                "the environment is %zu bytes, too long to start %qs; its largest "
                "variable, %qs, is %zu bytes",
                total, escaped_text(c.prog).c_str(), name.c_str(), largest_size);
}

void report_time(const command &c, const pex_cpu_times &t) {
  double ut = double(t.user_seconds) + double(t.user_microseconds) / 1.0e6;
  double st = double(t.system_seconds) + double(t.system_microseconds) / 1.0e6;
  if (ut + st == 0.0)
    return;
  if (dopts.report_times)
    fnotice(stderr, "# %s %.2f %.2f\n", escaped_text(c.prog).c_str(), ut, st);
  if (FILE *f = dopts.report_times_to_file) {
    fprintf(f, "%g %g", ut, st);
    for (size_t j = 0; c.argv[j]; j++) {
      const char *w = j == 0 ? c.prog : c.argv[j];
      bool quote = false;
      for (const char *p = w; *p; p++)
        if (strchr("\"\\$", *p) || ISSPACE(*p))
          quote = true;
      std::string text;
      if (quote)
        append_quoted(text, w, "\"\\$");
      else
        text = w;
      fprintf(f, " %s", text.c_str());
    }
    fputc('\n', f);
  }
}

} // namespace

int execute() {
  if (execute_hook)
    return execute_hook();
  tolvar_assert(!spec_state.processing_spec_function);

  std::vector<const char *> words(spec_state.argbuf.begin(), spec_state.argbuf.end());
  std::vector<std::string> wrapper;
  char *wrapped_path = nullptr;
  if (dopts.wrapper_string) {
    if (!words.empty() && (wrapped_path = find_a_program(words[0])))
      words[0] = wrapped_path;
    wrapper = split_wrapper(dopts.wrapper_string);
    for (size_t i = 0; i < wrapper.size(); i++)
      words.insert(words.begin() + long(i), wrapper[i].c_str());
  }

  std::vector<command> commands;
  commands.push_back({});
  // Mostly one command, which takes every word.
  commands.back().argv.reserve(words.size() + 1);
  for (const char *w : words) {
    if (strcmp(w, "|") == 0) {
      commands.back().argv.push_back(nullptr);
      commands.push_back({});
    } else {
      commands.back().argv.push_back(w);
    }
  }
  commands.back().argv.push_back(nullptr);
  for (size_t i = 0; i < commands.size(); i++) {
    command &c = commands[i];
    c.prog = c.argv[0];
    // A specs file can write "a | | b" or a "|" at either end: a stage
    // without a program, which nothing could run.
    if (!c.prog)
      fatal_error(NO_LOCATION, "empty command in a pipeline");
    if (c.prog && (i > 0 || !dopts.wrapper_string) &&
        (c.full_path = find_a_program(c.prog)))
      c.argv[0] = c.full_path;
  }

  int result = 0;
  if (global_options.opt_v || dopts.verbose_only_flag) {
    echo_commands(commands);
    if (dopts.verbose_only_flag) {
      execution_count++;
      for (command &c : commands)
        free(c.full_path);
      free(wrapped_path);
      return 0;
    }
  }

  bool timing = dopts.report_times || dopts.report_times_to_file;
  note_children_run();
  pex_pipeline *pex = pex_init(PEX_PIPE_STAGES | (timing ? PEX_WANT_TIMES : 0), progname,
                               spec_state.temp_filename);
  for (size_t i = 0; i < commands.size(); i++) {
    command &c = commands[i];
    int err = 0;
    int flags = (i + 1 == commands.size() ? PEX_FINAL_STAGE : 0) |
                (c.full_path ? 0 : PEX_PATH_SEARCH);
    const char *errmsg =
        pex_run(pex, flags, c.argv[0], const_cast<char *const *>(c.argv.data()), nullptr,
                nullptr, &err);
    if (errmsg) {
      if (err == E2BIG)
        blame_environment(c);
      errno = err;
      if (err)
        fatal_error(NO_LOCATION, "cannot execute %qs: %s: %m", c.prog, errmsg);
      fatal_error(NO_LOCATION, "cannot execute %qs: %s", c.prog, errmsg);
    }
  }
  execution_count++;

  int n = int(commands.size());
  std::vector<int> statuses(commands.size());
  std::vector<pex_cpu_times> times(commands.size());
  bool have_statuses = pex_get_status(pex, n, statuses.data());
  // Waited for: what they did to the file system is done.
  note_children_run();
  if (!have_statuses)
    fatal_error(NO_LOCATION, "failed to get exit status: %m");
  if (timing && !pex_get_times(pex, n, times.data()))
    fatal_error(NO_LOCATION, "failed to get process times: %m");
  pex_free(pex);

  for (size_t i = 0; i < commands.size(); i++) {
    const command &c = commands[i];
    int status = statuses[i];
    if (WIFSIGNALED(status)) {
      int sig = WTERMSIG(status);
      if (sig == SIGINT || sig == SIGQUIT || sig == SIGKILL || sig == SIGTERM)
        fatal_error(NO_LOCATION, "%s signal terminated program %s", strsignal(sig),
                    escaped_text(c.prog).c_str());
      if (sig == SIGPIPE) {
        signal_count++;
        result = -1;
      } else {
        internal_error_no_backtrace("%s signal terminated program %s", strsignal(sig),
                                    escaped_text(c.prog).c_str());
      }
    } else if (WIFEXITED(status) && WEXITSTATUS(status) >= 1) {
      if (i == 0 && WEXITSTATUS(status) == 4 && global_options.opt_freport_bug &&
          strncmp(lbasename(c.argv[0]), "brask", 5) == 0)
        try_generate_repro(c.argv.data());
      if (WEXITSTATUS(status) > greatest_status)
        greatest_status = WEXITSTATUS(status);
      result = -1;
    }
    if (timing)
      report_time(c, times[i]);
  }
  for (command &c : commands)
    free(c.full_path);
  free(wrapped_path);
  return result;
}

void record_temp_file(const char *name, int always_delete, int fail_delete) {
  if (always_delete)
    enqueue(always_delete_queue, name);
  if (fail_delete)
    enqueue(failure_delete_queue, name);
}

void keep_temp_file(const char *name) {
  temp_file_queue &queue = always_delete_queue;
  if (queue.names && !queue.names->erase(name))
    return;
  for (temp_file_entry **link = &queue.head; *link; link = &(*link)->next) {
    temp_file_entry *t = *link;
    if (strcmp(t->name, name) == 0) {
      *link = t->next;
      queue.length--;
      free_unlinked(t);
      return;
    }
  }
}

void delete_if_ordinary(const char *name) {
  struct stat st;
  if (stat(name, &st) == 0 && S_ISREG(st.st_mode) && unlink(name) < 0 &&
      global_options.opt_v)
    error("%s: %m", escaped_text(name).c_str());
}

void delete_temp_files() {
  forget_entries(always_delete_queue);
  while (temp_file_entry *t = always_delete_queue.head) {
    delete_if_ordinary(t->name);
    always_delete_queue.head = t->next;
    free_unlinked(t);
  }
}

void delete_failure_queue() {
  for (temp_file_entry *t = failure_delete_queue.head; t; t = t->next)
    delete_if_ordinary(t->name);
}

void clear_failure_queue() {
  forget_entries(failure_delete_queue);
  while (temp_file_entry *t = failure_delete_queue.head) {
    failure_delete_queue.head = t->next;
    free_unlinked(t);
  }
}

// Only stat and unlink: the handler may interrupt anything, so it neither
// frees nor reports.
static void unlink_queue(const temp_file_entry *queue) {
  struct stat st;
  for (const temp_file_entry *t = queue; t; t = t->next)
    if (stat(t->name, &st) == 0 && S_ISREG(st.st_mode))
      unlink(t->name);
}

void fatal_signal(int signum) {
  // Pairs with the fences of the code it interrupted.
  std::atomic_signal_fence(std::memory_order_acquire);
  signal(signum, SIG_DFL);
  unlink_queue(failure_delete_queue.head);
  unlink_queue(always_delete_queue.head);
  // Die of the same signal, so the parent sees why.
  kill(getpid(), signum);
}

// The jobserver client: recognising the jobserver in MAKEFLAGS, and taking
// and returning job tokens.
#include "options/jobserver.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "support/fancy_abort.h"
#include "support/fd_utils.h"

static const char JOBSERVER_WORD[] = "--jobserver-auth=";

// The last occurrence of NEEDLE in HAYSTACK, or null: Make appends a new
// jobserver word after any inherited one, and the last one is in force.
static const char *find_last(const char *haystack, const char *needle) {
  const char *last = nullptr;
  for (const char *p = strstr(haystack, needle); p; p = strstr(p + 1, needle))
    last = p;
  return last;
}

// A decimal number at P as "%d" reads one, advancing P past it; false when
// there is none, or when it does not fit an int (which "%d" would wrap
// into some other descriptor).
static bool read_int(const char *&p, int *value) {
  char *end;
  errno = 0;
  long number = strtol(p, &end, 10);
  if (end == p || errno == ERANGE || number > INT_MAX || number < INT_MIN)
    return false;
  *value = int(number);
  p = end;
  return true;
}

jobserver_info::jobserver_info() {
  const char *makeflags = getenv("MAKEFLAGS");
  if (!makeflags) {
    error_text = "%<MAKEFLAGS%> environment variable is unset";
  } else if (const char *word = find_last(makeflags, JOBSERVER_WORD)) {
    const char *ending = word + strlen(JOBSERVER_WORD);
    static const char FIFO_PREFIX[] = "fifo:";
    if (strncmp(ending, FIFO_PREFIX, strlen(FIFO_PREFIX)) == 0) {
      const char *path = ending + strlen(FIFO_PREFIX);
      fifo_path.assign(path, strcspn(path, " "));
      active = true;
    } else {
      int rfd, wfd;
      const char *p = ending;
      if (read_int(p, &rfd) && *p++ == ',' && read_int(p, &wfd) && rfd > 0 && wfd > 0 &&
          is_valid_fd(rfd) && is_valid_fd(wfd)) {
        read_fd = rfd;
        write_fd = wfd;
        active = true;
      } else {
        // Children must not try the descriptors either, so they get the
        // flags without the word.
        cleaned_makeflags = "MAKEFLAGS=";
        cleaned_makeflags.append(makeflags, word - makeflags);
        if (const char *rest = strchr(word, ' '))
          cleaned_makeflags += rest;
        error_text = "cannot access %<";
        error_text += JOBSERVER_WORD;
        error_text += "%> file descriptors";
      }
    }
  } else {
    error_text = "%<";
    error_text += JOBSERVER_WORD;
    error_text += "%> is not present in %<MAKEFLAGS%>";
  }
  if (!error_text.empty())
    error_text = "jobserver is not available: " + error_text;
}

void jobserver_info::connect() {
  if (!fifo_path.empty())
    fifo_fd = open(fifo_path.c_str(), O_RDWR | O_NONBLOCK);
  connected = true;
}

void jobserver_info::disconnect() {
  if (!fifo_path.empty()) {
    int status = close(fifo_fd);
    tolvar_assert(status == 0);
    fifo_fd = -1;
  }
}

bool jobserver_info::get_token() {
  int fd = fifo_path.empty() ? read_fd : fifo_fd;
  char token;
  ssize_t n = read(fd, &token, 1);
  if (n == 1)
    return true;
  tolvar_assert(n == -1 && errno == EAGAIN);
  return false;
}

void jobserver_info::return_token() {
  int fd = fifo_path.empty() ? write_fd : fifo_fd;
  ssize_t n = write(fd, "G", 1);
  tolvar_assert(n == 1);
}

// A budget of processor time and resident memory for the test process,
// for tests where a fault would loop without end: a preprocessor that keeps
// expanding a macro fails the test within its budget instead of taking the
// machine's memory. Past the time the kernel sends SIGXCPU; past the memory
// a watcher thread sees it. Either way the process reports which and ends
// with status 1.
#ifndef TESTS_SUPPORT_RESOURCE_BOUND_H
#define TESTS_SUPPORT_RESOURCE_BOUND_H

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

class ResourceBound {
public:
  ResourceBound(unsigned int seconds, unsigned long megabytes)
      : resident_limit_(megabytes << 20) {
    struct sigaction action = {};
    action.sa_handler = out_of_time;
    sigaction(SIGXCPU, &action, &kept_action_);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1;
    getrlimit(RLIMIT_CPU, &kept_limit_);
    rlimit limit = kept_limit_;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > used + seconds)
      limit.rlim_cur = used + seconds;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
      limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_CPU, &limit);
    watcher_ = std::thread([this] { watch(); });
  }
  ~ResourceBound() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    watcher_.join();
    setrlimit(RLIMIT_CPU, &kept_limit_);
    sigaction(SIGXCPU, &kept_action_, nullptr);
  }
  ResourceBound(const ResourceBound &) = delete;
  ResourceBound &operator=(const ResourceBound &) = delete;

private:
  static void say_and_exit(const char *message, size_t length) {
    ssize_t ignored = write(2, message, length);
    (void)ignored;
    _exit(1);
  }
  static void out_of_time(int) {
    static const char message[] = "\nResourceBound: processor time used up; ended\n";
    say_and_exit(message, sizeof message - 1);
  }

  // The resident size from /proc/self/statm, read with system calls only:
  // a fork in the test while this thread held the allocator's lock would
  // leave the child's allocator locked. 0 when it cannot be read.
  static unsigned long resident_bytes() {
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return 0;
    char text[128];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
      return 0;
    text[n] = '\0';
    // Total pages, then resident pages.
    char *p = text;
    while (*p && *p != ' ')
      p++;
    unsigned long pages = strtoul(p, nullptr, 10);
    return pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
  }

  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (resident_bytes() > resident_limit_) {
        static const char message[] =
            "\nResourceBound: resident memory past its budget; ended\n";
        say_and_exit(message, sizeof message - 1);
      }
      wake_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }

  unsigned long resident_limit_;
  struct sigaction kept_action_ = {};
  rlimit kept_limit_ = {};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread watcher_;
};

#endif

// Removal of the response file on SIGINT, SIGTERM and SIGHUP. The handler
// only unlinks a name fixed in advance and re-raises: nothing in it
// allocates or takes a lock.
#include "wrappers/temp_file_guard.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "support/temp_file.h"

static const int guarded_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The file to remove; null outside the guarded stretch.
static const char *volatile guarded_name;

static void remove_and_reraise(int sig) {
  std::atomic_signal_fence(std::memory_order_acquire);
  const char *name = guarded_name;
  if (name)
    unlink(name);
  // Die the way the signal would have killed us, so the caller sees it.
  signal(sig, SIG_DFL);
  raise(sig);
}

char *make_guarded_temp_file() {
  sigset_t guarded, old_mask;
  sigemptyset(&guarded);
  for (int sig : guarded_signals)
    sigaddset(&guarded, sig);

  // Held back while the file exists but its name is not recorded yet.
  sigprocmask(SIG_BLOCK, &guarded, &old_mask);
  for (int sig : guarded_signals) {
    struct sigaction action = {}, old = {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN)
      continue;
    action.sa_handler = remove_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  char *name = make_temp_file("");
  // The name is written before the handler can see it (the signals are
  // held back here too).
  std::atomic_signal_fence(std::memory_order_release);
  guarded_name = name;
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return name;
}

void release_guarded_temp_file(char *name) {
  // A signal between the two steps only unlinks the file once more.
  unlink(name);
  guarded_name = nullptr;
  // The handler stops seeing the name before it is freed.
  std::atomic_signal_fence(std::memory_order_release);
  free(name);
}

// The backtrace reader's front: the state record, the first-use search
// for the running executable, and the pc and symbol lookups.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "support/backtrace/backtrace_internal.h"
#include "support/platform/ns_get_executable_path.h"

backtrace_state *backtrace_create_state(const char *filename, int threaded,
                                        backtrace_fail_fn error_callback, void *data) {
  // The allocator needs a state; a zeroed one on the stack serves for the
  // allocation of the real one.
  backtrace_state init_state = {};
  // Only the pointer is stored, so the filename string must outlive the state.
  init_state.filename = filename;
  init_state.threaded = threaded;
  // The block is allocated through init_state, and init_state is then copied into it. The new
  // state keeps filename and threaded, and everything else is zero.
  backtrace_state *state = static_cast<backtrace_state *>(
      backtrace_alloc(&init_state, sizeof *state, error_callback, data));
  if (!state)
    return nullptr;
  *state = init_state;
  return state;
}

// The acquire load pairs with the sequentially consistent store in fileline_initialize.
static int initialization_failed(backtrace_state *state) {
  if (!state->threaded)
    return state->fileline_initialization_failed;
  return __atomic_load_n(&state->fileline_initialization_failed, __ATOMIC_ACQUIRE);
}

static backtrace_fileline_fn current_fileline(backtrace_state *state) {
  if (!state->threaded)
    return state->fileline_fn;
  return __atomic_load_n(&state->fileline_fn, __ATOMIC_ACQUIRE);
}

// The path of the running program from the platform's query, in a block
// from the allocator (kept), or null.
static const char *executable_path(backtrace_state *state,
                                   backtrace_fail_fn error_callback, void *data) {
  // The first call has no buffer, and under the platform API it fails and sets len to the needed
  // size. A success here leaves nothing to read, so the result is null.
  uint32_t len = 0;
  if (_NSGetExecutablePath(nullptr, &len) == 0)
    return nullptr;
  char *name = static_cast<char *>(backtrace_alloc(state, len, error_callback, data));
  if (!name)
    return nullptr;
  if (_NSGetExecutablePath(name, &len) != 0) {
    backtrace_free(state, name, len, error_callback, data);
    return nullptr;
  }
  return name;
}

static int fileline_initialize(backtrace_state *state, backtrace_fail_fn error_callback,
                               void *data) {
  // Failure is sticky: every later call reports it again without retrying.
  if (initialization_failed(state)) {
    error_callback(data, "failed to read executable information", -1);
    return 0;
  }
  if (current_fileline(state))
    return 1;

  const char *filename = nullptr;
  int descriptor = -1;
  bool called_error_callback = false;
  char buf[64];
  // Tries the given filename, three /proc paths and then the platform query, skipping null names.
  // A missing or inaccessible file lets the search go on. Any other open failure has already been
  // reported by backtrace_open and ends the search.
  for (int pass = 0; pass < 5; ++pass) {
    switch (pass) {
    case 0:
      filename = state->filename;
      break;
    case 1:
      filename = "/proc/self/exe";
      break;
    case 2:
      filename = "/proc/curproc/file";
      break;
    case 3:
      // The pid-based path, formatted into the 64-byte buf.
      snprintf(buf, sizeof buf, "/proc/%ld/object/a.out", static_cast<long>(getpid()));
      filename = buf;
      break;
    case 4:
      filename = executable_path(state, error_callback, data);
      break;
    }
    if (!filename)
      continue;
    int does_not_exist;
    descriptor = backtrace_open(filename, error_callback, data, &does_not_exist);
    if (descriptor < 0 && !does_not_exist) {
      called_error_callback = true;
      break;
    }
    if (descriptor >= 0)
      break;
  }

  backtrace_fileline_fn fileline_fn = nullptr;
  bool failed = false;
  // An error is reported here only when backtrace_open has not reported one. It names the given
  // filename with ENOENT, or else uses a generic message.
  if (descriptor < 0) {
    if (!called_error_callback) {
      if (state->filename)
        error_callback(data, state->filename, ENOENT);
      else
        error_callback(data, "dapwick could not find executable to open", 0);
    }
    failed = true;
  } else if (!backtrace_initialize(state, filename, descriptor, error_callback, data,
                                   &fileline_fn)) {
    failed = true;
  }

  // Threads may initialize at the same time, and each stores its own result with a sequentially
  // consistent store.
  if (failed) {
    if (!state->threaded)
      state->fileline_initialization_failed = 1;
    else
      __atomic_store_n(&state->fileline_initialization_failed, 1, __ATOMIC_SEQ_CST);
    return 0;
  }
  if (!state->threaded)
    state->fileline_fn = fileline_fn;
  else
    __atomic_store_n(&state->fileline_fn, fileline_fn, __ATOMIC_SEQ_CST);
  return 1;
}

int backtrace_pcinfo(backtrace_state *state, uintptr_t pc, backtrace_frame_fn callback,
                     backtrace_fail_fn error_callback, void *data) {
  // The first lookup loads the executable's file and line data, and later calls reuse the stored
  // fileline_fn.
  if (!fileline_initialize(state, error_callback, data))
    return 0;
  if (initialization_failed(state))
    return 0;
  return current_fileline(state)(state, pc, callback, error_callback, data);
}

int backtrace_syminfo(backtrace_state *state, uintptr_t pc, backtrace_syminfo_fn callback,
                      backtrace_fail_fn error_callback, void *data) {
  if (!fileline_initialize(state, error_callback, data))
    return 0;
  if (initialization_failed(state))
    return 0;
  // Returns 1 once initialization has succeeded, whether or not a symbol was found.
  state->syminfo_fn(state, pc, callback, error_callback, data);
  return 1;
}

// Adapts a symbol lookup to a full callback: no file or line, and the symbol name is passed as the
// function. symval and symsize are dropped, and the callback's return is kept in full->ret.
void backtrace_syminfo_to_full_callback(void *data, uintptr_t pc, const char *symname,
                                        uintptr_t symval, uintptr_t symsize) {
  backtrace_call_full *full = static_cast<backtrace_call_full *>(data);
  full->ret = full->full_callback(full->full_data, pc, nullptr, 0, symname);
}

// Forwards the error to the full error callback with full_data.
void backtrace_syminfo_to_full_error_callback(void *data, const char *msg, int errnum) {
  backtrace_call_full *full = static_cast<backtrace_call_full *>(data);
  full->full_error_callback(full->full_data, msg, errnum);
}

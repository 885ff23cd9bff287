// The backtrace reader's frame walk through the platform unwinder.
#include <unwind.h>

#include "support/backtrace/backtrace_internal.h"

namespace {
struct backtrace_data {
  int skip;
  backtrace_state *state;
  backtrace_frame_fn callback;
  backtrace_fail_fn error_callback;
  void *data;
  int ret;
  int can_alloc;
};
} // namespace

static _Unwind_Reason_Code unwind(_Unwind_Context *context, void *vdata) {
  backtrace_data *bdata = static_cast<backtrace_data *>(vdata);
  int ip_before_insn = 0;
  uintptr_t pc = _Unwind_GetIPInfo(context, &ip_before_insn);
  if (bdata->skip > 0) {
    --bdata->skip;
    return _URC_NO_REASON;
  }
  // A return address points behind the call; step back into it.
  if (!ip_before_insn)
    --pc;
  if (!bdata->can_alloc)
    bdata->ret = bdata->callback(bdata->data, pc, nullptr, 0, nullptr);
  else
    bdata->ret = backtrace_pcinfo(bdata->state, pc, bdata->callback,
                                  bdata->error_callback, bdata->data);
  return bdata->ret != 0 ? _URC_END_OF_STACK : _URC_NO_REASON;
}

int __attribute__((noinline))
backtrace_full(backtrace_state *state, int skip, backtrace_frame_fn callback,
               backtrace_fail_fn error_callback, void *data) {
  backtrace_data bdata;
  bdata.skip = skip + 1; // this function's own frame
  bdata.state = state;
  bdata.callback = callback;
  bdata.error_callback = error_callback;
  bdata.data = data;
  bdata.ret = 0;
  // A program out of memory still gets its pcs, without files and lines.
  void *p = backtrace_alloc(state, 4096, nullptr, nullptr);
  if (p) {
    backtrace_free(state, p, 4096, nullptr, nullptr);
    bdata.can_alloc = 1;
  } else {
    bdata.can_alloc = 0;
  }
  _Unwind_Backtrace(unwind, &bdata);
  return bdata.ret;
}

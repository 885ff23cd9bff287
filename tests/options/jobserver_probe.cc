// A recipe for the make-driven jobserver test: reports what the jobserver
// client sees in the environment it was started with.
#include <cstdio>

#include "options/jobserver.h"

int main() {
  jobserver_info info;
  printf("active=%d\ncleaned=%s\nerror=%s\n", info.active ? 1 : 0,
         info.cleaned_makeflags.c_str(), info.error_text.c_str());
  return 0;
}

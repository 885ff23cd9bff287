// The bug-report page, from the build setting TOLVAR_BUG_REPORT_URL. Kept
// alone in its file so that a program can be linked with another value.
#include "diagnostics/bug_report_url.h"

const char bug_report_url[] = TOLVAR_BUG_REPORT_URL;

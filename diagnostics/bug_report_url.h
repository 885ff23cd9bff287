// Where users are sent to report a bug: the internal-error text and the
// drivers' --help name it.
#ifndef DIAGNOSTICS_BUG_REPORT_URL_H
#define DIAGNOSTICS_BUG_REPORT_URL_H

// The page's address, without angle brackets; a build setting.
extern const char bug_report_url[];

#endif

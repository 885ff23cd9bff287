// Installation data fixed when the drivers are built; the values come from
// the build (driver/CMakeLists.txt).
#include "driver/config.h"

// Installation strings built from macros supplied at build time, with each directory extending the
// prefix and ending in '/'.
const char configured_version[] = TOLVAR_VERSION;
const char configured_target[] = TOLVAR_TARGET_TRIPLET;
const char configured_prefix[] = TOLVAR_PREFIX;
const char standard_bindir_prefix[] = TOLVAR_PREFIX "/bin/";
const char standard_exec_prefix[] = TOLVAR_PREFIX "/lib/tolvar/";
const char standard_libexec_prefix[] = TOLVAR_PREFIX "/libexec/tolvar/";
// Null, so relocate_system_root in command_line.cc returns without change.
const char *const configured_system_root = nullptr;
const char configure_arguments[] = TOLVAR_CONFIGURE_ARGUMENTS;
const char version_notice[] =
    "Copyright (C) 2026 The Tolvar authors.\n"
    "This is free software; see the source for copying conditions.  There is NO\n"
    "warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n\n";

// Installation data fixed when the drivers are built.
#ifndef DRIVER_CONFIG_H
#define DRIVER_CONFIG_H

// The version number, e.g. "1.0.0".
extern const char configured_version[];
// The target triplet, e.g. "aarch64-apple-darwin20.0".
extern const char configured_target[];
// The installation prefix: absolute, without a trailing '/'.
extern const char configured_prefix[];
// The installation directories, each ending in '/'.
extern const char standard_bindir_prefix[];
extern const char standard_exec_prefix[];
extern const char standard_libexec_prefix[];
// A configured system root, or null (this configuration has none).
extern const char *const configured_system_root;
// How this build was configured, for the -v report.
extern const char configure_arguments[];
// The rights line and the free-software notice after a --version banner,
// ending with an empty line.
extern const char version_notice[];

#endif

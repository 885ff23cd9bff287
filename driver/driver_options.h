// The handler of the driver's own options and the state it keeps.
#ifndef DRIVER_DRIVER_OPTIONS_H
#define DRIVER_DRIVER_OPTIONS_H

#include <cstdint>
#include <cstdio>

#include "preprocessor/locations/line_map.h"

struct cl_decoded_option;
struct cl_option_handlers;
struct diagnostic_context;
struct tolvar_options;

// A -specs= file, in command-line order.
struct user_specs {
  user_specs *next;
  const char *filename;
};

// What the driver options asked for. The option table gives these driver
// options no variable of their own, so their values live here.
struct driver_options_record {
  int verbose_only_flag = 0; // -###
  const char *completion = nullptr;
  int print_help_list = 0;
  int print_subprocess_help = 0;
  int print_version = 0;
  bool target_help = false; // --target-help
  int have_E = 0;
  int compare_debug = 0;
  const char *compare_debug_opt = nullptr;
  int compare_debug_second = 0;
  const char *use_ld = nullptr;
  int any_link_options_p = 0;
  int static_p = 0;
  user_specs *user_specs_head = nullptr;
  user_specs *user_specs_tail = nullptr;
  FILE *report_times_to_file = nullptr;

  bool pass_exit_codes = false;
  bool use_pipes = false;
  bool hardened = false;
  bool gtoggle = false;
  bool report_times = false;
  bool no_sysroot_suffix = false;
  bool print_search_dirs = false;
  bool print_multi_directory = false;
  bool print_multi_lib = false;
  bool print_multi_os_directory = false;
  bool print_multiarch = false;
  bool print_sysroot = false;
  bool print_sysroot_headers_suffix = false;
  const char *print_file_name = nullptr;
  const char *print_prog_name = nullptr;
  const char *wrapper_string = nullptr;
  const char *wpa = nullptr; // -fwpa= (-fwpa makes it "")
};
extern driver_options_record dopts;

bool driver_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          location_t loc, const cl_option_handlers *handlers,
                          diagnostic_context *dc, void (*target_override_hook)());

#endif

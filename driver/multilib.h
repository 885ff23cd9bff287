// The multilib strings, the multilib selection and the multilib queries.
#ifndef DRIVER_MULTILIB_H
#define DRIVER_MULTILIB_H

// One multilib option in force, with the text that stands for it.
struct used_arg_entry {
  const char *str;
  const char *rep;
  int len;
  int rep_len;
};

// Whether a multilib option is in force; the cache is built on first use.
struct used_arg_t {
  bool operator()(const char *p, int len);
  void finalize();

  used_arg_entry *mswitches = nullptr;
  int n_mswitches = 0;
};

// One default multilib word.
struct mdswitchstr {
  const char *str;
  int len;
};

// Written by build_multilib_strings, specs files and set_multilib_dir; read
// by the prefix search and the queries.
struct multilib_record {
  // The values of the specs "multilib", "multilib_matches" and so on.
  const char *multilib_select = nullptr;
  const char *multilib_matches = nullptr;
  const char *multilib_exclusions = nullptr;
  const char *multilib_reuse = nullptr;
  const char *multilib_defaults = nullptr;
  const char *multilib_extra = "";
  const char *multilib_options = "";

  mdswitchstr *mdswitches = nullptr;
  int n_mdswitches = 0;
  used_arg_t used_arg;

  // The selection's results, or null.
  const char *multilib_dir = nullptr;
  const char *multilib_os_dir = nullptr;
  const char *multiarch_dir = nullptr;
};
extern multilib_record multilibs;

// The built-in multilib strings.
void build_multilib_strings();
// Chooses multilib_dir, multilib_os_dir and multiarch_dir.
void set_multilib_dir();
// Whether the LEN bytes at P are one of the default multilib words.
bool default_arg(const char *p, int len);

// -print-multi-lib, -print-multi-directory, -print-multi-os-directory and
// -print-multiarch.
void print_multilib_info();
void print_multi_directory();
void print_multi_os_directory();
void print_multiarch();

#endif

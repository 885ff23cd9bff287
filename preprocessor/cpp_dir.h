// One directory of an include search chain.
#ifndef PREPROCESSOR_CPP_DIR_H
#define PREPROCESSOR_CPP_DIR_H

struct cpp_dir;

// Path of NAME in DIR, or null when the file is not in it.
typedef char *(*cpp_path_builder)(const char *name, cpp_dir *dir);

struct cpp_dir {
  cpp_dir *next_dir;
  char *path_name; // owned by whoever made the directory
  unsigned int path_len;
  // 0 ordinary, 1 system, 2 system with implicitly extern "C" headers.
  unsigned char system_level;
  // Pairs (written name, replacement), null-terminated; read on first use.
  const char **remap_table;
  bool remap_read;
  cpp_path_builder path_builder;
  // The host's own.
  void *host_data;
};

#endif

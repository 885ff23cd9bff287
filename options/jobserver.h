// The client side of a parallel Make's jobserver, found through MAKEFLAGS.
#ifndef OPTIONS_JOBSERVER_H
#define OPTIONS_JOBSERVER_H

#include <string>

struct jobserver_info {
  // Reads MAKEFLAGS and decides whether the jobserver can be used.
  jobserver_info();

  // Opens the named pipe of the fifo form; needed before taking tokens.
  void connect();
  void disconnect();

  // Takes one job token; false when none is free right now.
  bool get_token();
  void return_token();

  // Why the jobserver is not available; empty when it is.
  std::string error_text;
  // "MAKEFLAGS=" and the value without its jobserver word, prepared only
  // when the inherited descriptors are unusable.
  std::string cleaned_makeflags;
  int read_fd = -1;
  int write_fd = -1;
  std::string fifo_path;
  int fifo_fd = -1;
  bool active = false;
  bool connected = false;
};

#endif

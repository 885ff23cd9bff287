// Shared pieces of the backtrace reader's tests: recorded callbacks, the
// fixture folder and the LLVM tools that serve as oracles.
#ifndef TESTS_SUPPORT_BACKTRACE_TEST_SUPPORT_H
#define TESTS_SUPPORT_BACKTRACE_TEST_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/backtrace/backtrace.h"

// One reported location, with "??" for an unknown file or function.
struct bt_frame {
  std::string function, file;
  int line;
  // All three fields are compared, so EXPECT_EQ can compare whole chains of frames against the
  // oracle's chains.
  bool operator==(const bt_frame &o) const {
    return function == o.function && file == o.file && line == o.line;
  }
};

// Lets gtest print the frames of a failed comparison.
inline std::ostream &operator<<(std::ostream &os, const bt_frame &f) {
  return os << f.function << " at " << f.file << ":" << f.line;
}

// What the callbacks of one lookup were given.
struct bt_record {
  std::vector<bt_frame> frames;
  // Each error is kept as its message and errnum, in the order reported.
  std::vector<std::pair<std::string, int>> errors;
  // Parallel to frames: the pc that each frame callback was given.
  std::vector<uintptr_t> pcs;
  int stop_at = -1; // a frame index whose callback returns 7
};

inline int bt_record_frame(void *data, uintptr_t pc, const char *filename, int lineno,
                           const char *function) {
  bt_record *rec = static_cast<bt_record *>(data);
  rec->frames.push_back({function ? function : "??", filename ? filename : "??", lineno});
  rec->pcs.push_back(pc);
  // With the default stop_at of -1, no frame index matches, so every call returns 0.
  return static_cast<int>(rec->frames.size()) - 1 == rec->stop_at ? 7 : 0;
}

inline void bt_record_error(void *data, const char *msg, int errnum) {
  static_cast<bt_record *>(data)->errors.push_back({msg, errnum});
}

inline std::string fixture(const std::string &name) {
  return std::string(BACKTRACE_FIXTURES) + "/" + name;
}

// A missing file leaves the stream unopened, and the vector comes back empty rather than the test
// failing.
inline std::vector<unsigned char> read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

// The standard output of a shell command.
inline std::string command_output(const std::string &command) {
  std::string out;
  // Reads the command's output until EOF. A nonzero exit status fails the test, but the output
  // read so far is still returned.
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    out.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

inline std::string hex(uint64_t value) {
  char buf[32];
  snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(value));
  return buf;
}

// llvm-symbolizer's answer for each address: the inlined chain, innermost
// first, without columns; names as they stand, or demangled.
inline std::vector<std::vector<bt_frame>>
symbolize(const std::string &object, const std::vector<uint64_t> &addresses,
          bool demangle = false) {
  std::string command = std::string("/usr/bin/llvm-symbolizer ") +
                        (demangle ? "" : "--no-demangle ") + "--inlines --obj=" + object;
  for (uint64_t a : addresses)
    command += " " + hex(a);
  std::istringstream in(command_output(command));
  // The result starts with one chain, and each blank line from llvm-symbolizer opens the next one.
  // Trailing empty chains are then dropped.
  std::vector<std::vector<bt_frame>> result(1);
  std::string function, location;
  while (std::getline(in, function)) {
    if (function.empty()) {
      result.emplace_back();
      continue;
    }
    std::getline(in, location);
    size_t colon2 = location.rfind(':');
    size_t colon1 = location.rfind(':', colon2 - 1);
    result.back().push_back(
        {function, location.substr(0, colon1),
         std::stoi(location.substr(colon1 + 1, colon2 - colon1 - 1))});
  }
  while (!result.empty() && result.back().empty())
    result.pop_back();
  return result;
}

// A symbol as llvm-nm lists it.
struct nm_symbol {
  uint64_t address;
  char type;
  std::string name;
};

inline std::vector<nm_symbol> nm_symbols(const std::string &object) {
  std::istringstream in(command_output("/usr/bin/llvm-nm -n " + object));
  std::vector<nm_symbol> symbols;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string address, type, name;
    // Undefined symbols have no address column, so the word read as the address is the type
    // letter, its length is not 16, and the line is skipped.
    if (!(words >> address >> type >> name) || address.size() != 16)
      continue;
    symbols.push_back({std::stoull(address, nullptr, 16), type[0], name});
  }
  return symbols;
}

// Every fourth address of the named code section (from llvm-objdump).
inline std::vector<uint64_t> code_addresses(const std::string &object,
                                            const std::string &section, int step = 4) {
  // Each row of llvm-objdump -h gives an index, name, size and VMA. Every step-th address from the
  // VMA up to VMA + size is kept; for example, size 0x10 at 0x1000 with step 4 gives 0x1000,
  // 0x1004, 0x1008 and 0x100c.
  std::istringstream in(command_output("/usr/lib/llvm-14/bin/llvm-objdump -h " + object));
  std::string line;
  std::vector<uint64_t> addresses;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string idx, name, size, vma;
    // Header lines and rows for other sections are skipped: they either fail to yield four words
    // or name a different section.
    if (!(words >> idx >> name >> size >> vma) || name != section)
      continue;
    uint64_t start = std::stoull(vma, nullptr, 16);
    uint64_t end = start + std::stoull(size, nullptr, 16);
    for (uint64_t a = start; a < end; a += step)
      addresses.push_back(a);
  }
  return addresses;
}

#endif

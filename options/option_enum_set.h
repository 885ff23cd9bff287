// The walk over an enumeration-set or bit-set argument ("a,b,c").
#ifndef OPTIONS_OPTION_ENUM_SET_H
#define OPTIONS_OPTION_ENUM_SET_H

#include <cstddef>
#include <cstdint>

struct cl_option;

// What is wrong with the argument, if anything; the walk stops at the first.
enum enum_set_fault {
  ENUM_SET_OK,
  ENUM_SET_EMPTY_ITEM,
  ENUM_SET_UNKNOWN_ITEM,
  ENUM_SET_GROUP_REPEATED,
};

struct enum_set_scan {
  enum_set_fault fault;
  // The items' values ORed together, and the bits they cover (for sets the
  // values of every member of each item's group). Valid when the fault is
  // ENUM_SET_OK.
  int64_t sum;
  int64_t covered;
  // The item at fault: its start and length inside the argument.
  const char *item;
  size_t item_len;
  // For ENUM_SET_GROUP_REPEATED, the earlier item of the same group.
  const char *earlier;
  size_t earlier_len;
};

// Scans ARG, an argument of OPTION (an enumeration row of variable_value 1
// or 2), with the spellings allowed for LANG_MASK.
enum_set_scan scan_enum_set(const cl_option *option, const char *arg, unsigned lang_mask);

#endif

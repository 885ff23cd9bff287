// The walk over an enumeration-set or bit-set argument, shared by decoding
// (which keeps the values) and handling (which reports the fault).
#include "options/option_enum_set.h"

#include <cstring>

#include "options/option_table.h"
#include "support/fancy_abort.h"

enum_set_scan scan_enum_set(const cl_option *option, const char *arg,
                            unsigned lang_mask) {
  const cl_enum_arg *values = cl_enums[option->enum_index].enum_values;
  bool is_set = option->variable_value == 1;
  // The first item of each set group used so far.
  const char *group_item[64] = {};
  size_t group_item_len[64] = {};
  enum_set_scan scan = {};
  for (const char *p = arg;;) {
    const char *comma = strchr(p, ',');
    size_t len = comma != nullptr ? size_t(comma - p) : strlen(p);
    scan.item = p;
    scan.item_len = len;
    if (len == 0) {
      scan.fault = ENUM_SET_EMPTY_ITEM;
      return scan;
    }
    int64_t item_value;
    int idx = enum_arg_to_value(values, p, len, &item_value, lang_mask);
    if (idx < 0) {
      scan.fault = ENUM_SET_UNKNOWN_ITEM;
      return scan;
    }
    unsigned group = values[idx].enum_arg_flags >> ENUMARG_SET_SHIFT;
    if (group != 0) {
      // Set groups belong to enumeration sets only; bit sets have none.
      tolvar_assert(is_set && group < 64);
      if (group_item[group] != nullptr) {
        scan.fault = ENUM_SET_GROUP_REPEATED;
        scan.earlier = group_item[group];
        scan.earlier_len = group_item_len[group];
        return scan;
      }
      group_item[group] = p;
      group_item_len[group] = len;
      for (const cl_enum_arg *v = values; v->value_text != nullptr; v++)
        if ((v->enum_arg_flags >> ENUMARG_SET_SHIFT) == group)
          scan.covered |= v->enum_value;
    } else {
      scan.covered |= item_value;
    }
    scan.sum |= item_value;
    if (comma == nullptr)
      return scan;
    p = comma + 1;
  }
}

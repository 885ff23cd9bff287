// A rich location on the global line table that can take on further
// locations lying near the lines it already quotes.
#ifndef DIAGNOSTICS_TOLVAR_RICH_LOCATION_H
#define DIAGNOSTICS_TOLVAR_RICH_LOCATION_H

#include "diagnostics/source_location.h"
#include "preprocessor/locations/rich_location.h"

class tolvar_rich_location : public rich_location {
public:
  explicit tolvar_rich_location(location_t loc, const range_label *label = nullptr)
      : rich_location(line_table, loc, label) {}

  // Adds LOC as a range without caret when the quote can show it (with the
  // restriction: on lines already quoted); whether it was added.
  bool add_location_if_nearby(location_t loc, bool restrict_to_current_line_spans,
                              const range_label *label);
};

#endif

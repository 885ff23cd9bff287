// A place in a program by name (function, type, variable...) rather than by
// file and line, as SARIF's logical locations describe it.
#ifndef DIAGNOSTICS_LOGICAL_LOCATION_H
#define DIAGNOSTICS_LOGICAL_LOCATION_H

enum logical_location_kind {
  LOGICAL_LOCATION_KIND_UNKNOWN = 0,
  LOGICAL_LOCATION_KIND_FUNCTION = 1,
  LOGICAL_LOCATION_KIND_MEMBER = 2,
  LOGICAL_LOCATION_KIND_MODULE = 3,
  LOGICAL_LOCATION_KIND_NAMESPACE = 4,
  LOGICAL_LOCATION_KIND_TYPE = 5,
  LOGICAL_LOCATION_KIND_RETURN_TYPE = 6,
  LOGICAL_LOCATION_KIND_PARAMETER = 7,
  LOGICAL_LOCATION_KIND_VARIABLE = 8
};

// Each name may be null when it is not known.
class logical_location {
public:
  virtual ~logical_location() {}
  virtual const char *get_short_name() const = 0;
  virtual const char *get_name_with_scope() const = 0;
  virtual const char *get_internal_name() const = 0;
  virtual logical_location_kind get_kind() const = 0;
};

#endif

// What a program tells the machine-readable formats about itself: its name
// and version, where a diagnostic is in the program, the language of a file.
#ifndef DIAGNOSTICS_DIAGNOSTIC_CLIENT_DATA_HOOKS_H
#define DIAGNOSTICS_DIAGNOSTIC_CLIENT_DATA_HOOKS_H

class logical_location;
class sarif_object;

// The tool and its plug-ins. Texts returned by the make functions are newly
// allocated and freed by the caller; the others stay the tool's.
class client_version_info {
public:
  class plugin {
  public:
    virtual ~plugin() {}
    virtual const char *get_short_name() const = 0;
    virtual char *maybe_make_full_name() const = 0;
    virtual const char *get_version() const = 0;
  };
  class plugin_visitor {
  public:
    virtual ~plugin_visitor() {}
    virtual void on_plugin(const plugin &p) = 0;
  };

  virtual ~client_version_info() {}
  virtual const char *get_tool_name() const = 0;
  virtual char *maybe_make_full_name() const = 0;
  virtual const char *get_version_string() const = 0;
  virtual char *maybe_make_version_url() const = 0;
  virtual void for_each_plugin(plugin_visitor &v) const = 0;
};

class diagnostic_client_data_hooks {
public:
  virtual ~diagnostic_client_data_hooks() {}
  virtual const client_version_info *get_any_version_info() const = 0;
  virtual const logical_location *get_current_logical_location() const = 0;
  // A SARIF language identifier ("c", "cplusplus", ...) or null.
  virtual const char *maybe_get_sarif_source_language(const char *filename) const = 0;
  virtual void add_sarif_invocation_properties(sarif_object &invocation_obj) const = 0;
};

#endif

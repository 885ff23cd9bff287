// The SARIF output formats: each diagnostic group becomes one result of a
// SARIF 2.1.0 log, which is built in memory and written when the format
// goes away.
#include "diagnostics/diagnostic_format_sarif.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_client_data_hooks.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_diagram.h"
#include "diagnostics/diagnostic_output_format.h"
#include "diagnostics/diagnostic_path.h"
#include "diagnostics/diagnostic_text_format.h"
#include "diagnostics/file_cache.h"
#include "diagnostics/logical_location.h"
#include "diagnostics/source_location.h"
#include "diagnostics/source_text.h"
#include "diagnostics/text-art/canvas.h"
#include "preprocessor/charsets/charset_codec.h"
#include "preprocessor/locations/rich_location.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/getpwd.h"

// The published schema the log follows.
static const char sarif_schema_uri[] =
    "https://raw.githubusercontent.com/oasis-tcs/sarif-spec/main/sarif-2.1/schema/"
    "sarif-schema-2.1.0.json";

// Who wrote the log when the program says nothing about itself.
static const char default_tool_version[] = TOLVAR_VERSION;
// Both defaults are used only by make_driver_tool_component_object, and only when the context's
// client hooks give no version info.
static const char default_tool_information_uri[] = TOLVAR_DOCUMENTATION_ROOT_URL;

// If a "properties" member already holds a JSON object, that object is returned, so callers adding
// several properties share one bag. Otherwise a new sarif_property_bag is stored under that key
// and returned. The reference is valid for as long as this object keeps the bag.
json::object &sarif_object::get_or_create_properties() {
  json::value *properties = get("properties");
  if (properties && properties->get_kind() == json::JSON_OBJECT)
    return *static_cast<json::object *>(properties);
  sarif_property_bag *bag = new sarif_property_bag;
  set("properties", bag);
  return *bag;
}

// Builds the URI by walking the name byte by byte, so a multibyte character is encoded one byte at
// a time. Letters, digits, "-._~" and '/' are copied unchanged, and every other byte becomes '%'
// plus two upper-case hex digits. For example, "my file.c" gives "my%20file.c": the space is 0x20,
// so c >> 4 is 2 and c & 15 is 0. An empty name gives an empty string. The result comes from
// xstrdup, so the caller frees it.
char *sarif_uri_from_file_name(const char *file_name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(file_name); *p;
       p++) {
    unsigned char c = *p;
    // '/' counts as unreserved so that path separators stay as separators in the URI instead of
    // being encoded.
    bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                      c == '~' || c == '/';
    if (unreserved) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return xstrdup(uri.c_str());
}

namespace {

// Declared ahead because the object classes below take a sarif_builder pointer before the builder
// is defined.
class sarif_builder;

// Gives a SARIF message object whose only member is "text".
json::object *make_message_object(const char *text) {
  json::object *message_obj = new json::object;
  message_obj->set_string("text", text);
  return message_obj;
}

// The printer's text as a message; the printer is cleared for the next one.
json::object *take_message_object(pretty_printer *pp) {
  json::object *message_obj = make_message_object(pp_formatted_text(pp));
  // Clearing is what keeps this message out of the start of the next diagnostic's text.
  pp_clear_output_area(pp);
  return message_obj;
}

// ---- Object classes ----

class sarif_invocation : public sarif_object {
public:
  // The array exists from the start so that notices and internal errors can be appended at any
  // time before the log is written.
  sarif_invocation() : m_notifications_arr(new json::array) {}
  // Until the log is written, the notifications belong to this object.
  ~sarif_invocation() override {
    // Once prepare_to_flush has stored the array under "toolExecutionNotifications", the object
    // tree owns it. Deleting it here as well would free it twice.
    if (!m_flushed)
      delete m_notifications_arr;
  }

  // Records an internal error as an error-level notification and marks the run as unsuccessful.
  void add_notification_for_ice(diagnostic_context *context,
                                const diagnostic_info &diagnostic,
                                sarif_builder *builder);
  // Text the internal-error path would have printed after the error.
  void add_notification_for_notice(const char *text);
  // Takes effect only if called before prepare_to_flush, because that is where
  // "executionSuccessful" is written.
  void mark_failed() { m_success = false; }
  // Must be called once, just before the invocation is handed to the run object; it transfers
  // ownership of the notifications array.
  void prepare_to_flush(const diagnostic_context &context);

private:
  // Owned here until m_flushed is set, and by the object tree after that.
  json::array *m_notifications_arr;
  // Cleared by an internal error or by mark_failed; stays true for a run that ends normally, even
  // if it reported errors.
  bool m_success = true;
  // Records whether m_notifications_arr now belongs to the object tree; the destructor checks it.
  bool m_flushed = false;
};

// One result per diagnostic group. Later diagnostics in the group, and any diagrams, are attached
// as its "relatedLocations".
class sarif_result : public sarif_object {
public:
  void on_nested_diagnostic(diagnostic_context *context,
                            const diagnostic_info &diagnostic, sarif_builder *builder);
  void on_diagram(diagnostic_context *context, const diagnostic_diagram &diagram);

private:
  // Creates the array on first use, so a result with no notes or diagrams has no
  // "relatedLocations" member at all.
  void add_related_location(json::object *location_obj);

  // Owned by this object's "relatedLocations" member once created; null until then.
  json::array *m_related_locations_arr = nullptr;
};

// An internal error, reported as a notification of the invocation rather than as a result.
class sarif_ice_notification : public sarif_object {
public:
  sarif_ice_notification(diagnostic_context *context, const diagnostic_info &diagnostic,
                         sarif_builder *builder);
};

// The events of a path that belong to one thread, in path order.
class sarif_thread_flow : public sarif_object {
public:
  // Uses the thread's name as the "id".
  explicit sarif_thread_flow(const diagnostic_thread &thread);
  // Each location's "executionOrder" is still its index in the whole path, not its index within
  // this thread.
  void add_location(json::object *thread_flow_loc_obj) {
    m_locations_arr->append(thread_flow_loc_obj);
  }

private:
  // Stored under "locations" by the constructor, so this object's tree owns it.
  json::array *m_locations_arr;
};

// ---- The builder ----

class sarif_builder {
public:
  // Copies the context's tabstop once, so later changes to the context's tabstop do not affect
  // columns in this log.
  sarif_builder(diagnostic_context *context, bool formatted);
  // flush_to_file sets all three pointers to null after giving them to the log, so these deletes
  // do nothing for a log that was written. They free everything for a log that never was. Results,
  // including the one m_cur_group_result points to, are freed through m_results_array.
  ~sarif_builder() {
    delete m_invocation_obj;
    delete m_results_array;
    delete m_rules_arr;
  }
  // Copying is deleted because the builder owns raw pointers that two copies would both delete.
  sarif_builder(const sarif_builder &) = delete;
  sarif_builder &operator=(const sarif_builder &) = delete;

  // Chooses one of three routes: an internal error becomes a notification, a diagnostic inside an
  // open group becomes a related location, and any other diagnostic starts a new result.
  void end_diagnostic(diagnostic_context *context, const diagnostic_info &diagnostic,
                      diagnostic_t orig_diag_kind);
  // The next diagnostic after this starts a new result instead of nesting under the last one.
  void end_group() { m_cur_group_result = nullptr; }
  // Requires a result in the current group; the diagram is attached to it.
  void emit_diagram(diagnostic_context *context, const diagnostic_diagram &diagram);
  // Builds the whole log, writes it, then frees it. It hands over the invocation, results and
  // rules, so it can run only once per builder.
  void flush_to_file(FILE *outf);
  // Notices are forwarded to the invocation, which drops any that are empty after trailing
  // newlines are removed.
  void add_notice(const char *text) {
    m_invocation_obj->add_notification_for_notice(text);
  }

  // Returns an array of exactly one location built from the primary location.
  json::array *make_locations_arr(const diagnostic_info &diagnostic);
  // Only the rich location's primary location is used; any secondary ranges it has are not
  // written.
  json::object *make_location_object(const rich_location &rich_loc,
                                     const logical_location *logical_loc);
  json::object *make_message_object_for_diagram(diagnostic_context *context,
                                                const diagnostic_diagram &diagram);

private:
  sarif_result *make_result_object(diagnostic_context *context,
                                   const diagnostic_info &diagnostic,
                                   diagnostic_t orig_diag_kind);
  void set_any_rule_id(diagnostic_context *context, const diagnostic_info &diagnostic,
                       diagnostic_t orig_diag_kind, sarif_result *result_obj);
  json::object *make_location_object(const diagnostic_event &event);
  json::object *maybe_make_physical_location_object(location_t loc);
  json::object *make_artifact_location_object(const char *filename);
  json::object *make_region_object(const expanded_location &start,
                                   const expanded_location &end, int end_delta) const;
  json::object *maybe_make_region_object(location_t loc);
  json::object *maybe_make_region_object_for_context(location_t loc);
  json::object *make_region_object_for_hint(const fixit_hint &hint);
  json::object *make_code_flow_object(const diagnostic_path &path);
  json::object *make_thread_flow_location_object(const diagnostic_event &event,
                                                 int path_event_idx);
  json::object *make_fix_object(const rich_location &rich_loc);
  json::object *make_tool_object() const;
  json::object *make_driver_tool_component_object() const;
  json::object *make_taxonomy_object() const;
  json::object *make_original_uri_base_ids_object() const;
  json::object *make_artifact_object(const char *filename);
  json::object *maybe_make_artifact_content_object(const char *filename) const;
  json::object *maybe_make_snippet_object(const char *filename, int start_line,
                                          int end_line) const;
  // Converts the expanded column to a display column under the tabstop policy, so a tab before the
  // location counts as more than one column.
  int display_column(const expanded_location &exploc) const;
  void add_file_name(const char *filename);
  // Looks at the context's error counts and lock depth at the moment the log is written.
  bool run_ended_early() const;

  diagnostic_context *m_context;
  // Owned until flush_to_file moves it into the run; null after that.
  sarif_invocation *m_invocation_obj;
  // Owns every result; null after flush.
  json::array *m_results_array;
  // Does not own its result; it points into m_results_array. Null outside a group or before the
  // group's first diagnostic.
  sarif_result *m_cur_group_result = nullptr;
  // Artifacts in the order their files were first seen, each once.
  std::vector<std::string> m_file_names;
  // Only for removing duplicates; m_file_names keeps the order.
  std::unordered_set<std::string> m_file_name_set;
  // Set by make_artifact_location_object. When set, "originalUriBaseIds" is written so that the
  // "PWD" base can be resolved.
  bool m_seen_any_relative_paths = false;
  // Rule ids that already have a descriptor, so each rule is described once however many results
  // use it.
  std::set<std::string> m_rule_id_set;
  // Handed to the driver object during flush and set to null there.
  json::array *m_rules_arr;
  // Being a std::set, it removes duplicates and gives the taxonomy its taxa in ascending order.
  std::set<int> m_cwe_id_set;
  int m_tabstop;
  bool m_formatted;
};

// ---- Object classes: behaviour ----

void sarif_invocation::add_notification_for_ice(diagnostic_context *context,
                                                const diagnostic_info &diagnostic,
                                                sarif_builder *builder) {
  // An internal error always makes "executionSuccessful" false, whatever run_ended_early says.
  m_success = false;
  // The notification reads the printer's text, which also clears the printer.
  m_notifications_arr->append(new sarif_ice_notification(context, diagnostic, builder));
}

// Trailing newlines are trimmed first. For example, "note\n\n" has length 6 and is cut to 4,
// giving "note". A text that is empty or only newlines adds nothing.
void sarif_invocation::add_notification_for_notice(const char *text) {
  size_t len = strlen(text);
  while (len > 0 && text[len - 1] == '\n')
    --len;
  if (len == 0)
    return;
  sarif_object *notification = new sarif_object;
  // The text is copied into a std::string because it is not terminated at len.
  notification->set("message", make_message_object(std::string(text, len).c_str()));
  notification->set_string("level", "note");
  m_notifications_arr->append(notification);
}

void sarif_invocation::prepare_to_flush(const diagnostic_context &context) {
  // Written here rather than when the run fails, so every mark_failed or internal error before the
  // flush counts.
  set_bool("executionSuccessful", m_success);
  set("toolExecutionNotifications", m_notifications_arr);
  // From here on the destructor must not delete the array.
  m_flushed = true;
  // Client hooks run last, after the standard members are set, and may add their own properties.
  if (context.client_data_hooks)
    context.client_data_hooks->add_sarif_invocation_properties(*this);
}

// A note or other later diagnostic of a group becomes a related location with its own message. It
// has no logical location.
void sarif_result::on_nested_diagnostic(diagnostic_context *context,
                                        const diagnostic_info &diagnostic,
                                        sarif_builder *builder) {
  // A later diagnostic of the group (a note) describes a further place.
  json::object *location_obj =
      builder->make_location_object(*diagnostic.rich_loc, nullptr);
  // The message is taken from the printer, which clears it for the next diagnostic.
  location_obj->set("message", take_message_object(context->printer));
  add_related_location(location_obj);
}

// The alt text is the plain "text". The canvas, indented four spaces so that Markdown shows it as
// a code block, becomes "markdown".
void sarif_result::on_diagram(diagnostic_context *context,
                              const diagnostic_diagram &diagram) {
  json::object *location_obj = new json::object;
  json::object *message_obj = make_message_object(diagram.get_alt_text());
  pretty_printer *pp = context->printer;
  // The printer's prefix is taken away while the canvas prints, so its lines do not carry the
  // diagnostic's prefix. It is put back right after.
  char *saved_prefix = pp_take_prefix(pp);
  diagram.get_canvas().print_to_pp(pp, "    ");
  pp_set_prefix(pp, saved_prefix);
  message_obj->set_string("markdown", pp_formatted_text(pp));
  // Clearing keeps the diagram out of the next message taken from this printer.
  pp_clear_output_area(pp);
  location_obj->set("message", message_obj);
  add_related_location(location_obj);
}

// Appends in arrival order, so notes and diagrams appear as they were reported.
void sarif_result::add_related_location(json::object *location_obj) {
  if (!m_related_locations_arr) {
    m_related_locations_arr = new json::array;
    set("relatedLocations", m_related_locations_arr);
  }
  m_related_locations_arr->append(location_obj);
}

// An internal error's notification holds its location and message; the message is taken from the
// printer, which clears it.
sarif_ice_notification::sarif_ice_notification(diagnostic_context *context,
                                               const diagnostic_info &diagnostic,
                                               sarif_builder *builder) {
  set("locations", builder->make_locations_arr(diagnostic));
  set("message", take_message_object(context->printer));
  // The level is always "error", whatever kind the internal error had.
  set_string("level", "error");
}

// The name string may or may not be owned; if it is, it is freed once stored.
sarif_thread_flow::sarif_thread_flow(const diagnostic_thread &thread)
    : m_locations_arr(new json::array) {
  label_string name = thread.get_name(false);
  set_string("id", name.text);
  if (name.owned)
    free(name.text);
  set("locations", m_locations_arr);
}

// ---- The builder: results ----

sarif_builder::sarif_builder(diagnostic_context *context, bool formatted)
    : m_context(context), m_invocation_obj(new sarif_invocation),
      m_results_array(new json::array), m_rules_arr(new json::array),
      m_tabstop(context->tabstop), m_formatted(formatted) {}

void sarif_builder::end_diagnostic(diagnostic_context *context,
                                   const diagnostic_info &diagnostic,
                                   diagnostic_t orig_diag_kind) {
  // Internal errors are checked before groups, so one raised inside a group never becomes a
  // related location.
  if (diagnostic.kind == DIAG_ICE || diagnostic.kind == DIAG_ICE_NOBT) {
    m_invocation_obj->add_notification_for_ice(context, diagnostic, this);
    return;
  }
  // Any diagnostic after the first in a group is added to the group's result.
  if (m_cur_group_result) {
    m_cur_group_result->on_nested_diagnostic(context, diagnostic, this);
    return;
  }
  // The first diagnostic of a group becomes a new result, and later ones in the group attach to it
  // until end_group.
  m_cur_group_result = make_result_object(context, diagnostic, orig_diag_kind);
  m_results_array->append(m_cur_group_result);
}

void sarif_builder::emit_diagram(diagnostic_context *context,
                                 const diagnostic_diagram &diagram) {
  // A diagram needs a group whose first diagnostic has already made a result.
  tolvar_assert(m_cur_group_result);
  m_cur_group_result->on_diagram(context, diagram);
}

// Fatal errors and sorries end or fail the run, so readers must not take
// them for warnings, which a missing level means.
static const char *maybe_get_sarif_level(diagnostic_t kind) {
  // Kinds not listed, including the internal-error kinds, get no level.
  switch (kind) {
  case DIAG_ERROR:
  case DIAG_FATAL:
  case DIAG_SORRY:
    return "error";
  case DIAG_WARNING:
    return "warning";
  case DIAG_NOTE:
  case DIAG_ANACHRONISM:
    return "note";
  default:
    return nullptr;
  }
}

// When the option callback names an option, that name becomes "ruleId". The first time a name is
// seen, a rule descriptor is added with an optional "helpUri". Otherwise the diagnostic's original
// kind names the rule.
void sarif_builder::set_any_rule_id(diagnostic_context *context,
                                    const diagnostic_info &diagnostic,
                                    diagnostic_t orig_diag_kind,
                                    sarif_result *result_obj) {
  if (context->option_name_callback) {
    if (char *option_text = context->option_name_callback(
            context, diagnostic.option_index, orig_diag_kind, diagnostic.kind)) {
      result_obj->set_string("ruleId", option_text);
      // insert copies the text into a std::string, so option_text can be freed below.
      if (m_rule_id_set.insert(option_text).second) {
        json::object *descriptor = new json::object;
        descriptor->set_string("id", option_text);
        if (context->option_url_callback) {
          if (char *url = context->option_url_callback(context, diagnostic.option_index,
                                                       context->option_lang_mask)) {
            descriptor->set_string("helpUri", url);
            free(url);
          }
        }
        m_rules_arr->append(descriptor);
      }
      // option_text is freed after it has been stored as "ruleId" and, where new, as the
      // descriptor's "id".
      free(option_text);
      return;
    }
  }
  // Without an option, the kind names the rule ("warning" for a warning
  // that -Werror promoted).
  const char *kind_text = diagnostic_kind_text[orig_diag_kind];
  // The kind text is expected to end in ": ". For example, "warning: " has length 9, so the rule
  // id is its first 7 characters, "warning".
  size_t len = strlen(kind_text);
  tolvar_assert(len >= 3 && kind_text[len - 2] == ':' && kind_text[len - 1] == ' ');
  result_obj->set("ruleId", new json::string(kind_text, len - 2));
}

// Fills in ruleId, any taxa, level, message, locations, and any codeFlows and fixes, in that
// order. The rule comes from orig_diag_kind, while the level comes from diagnostic.kind, which may
// differ after promotion.
sarif_result *sarif_builder::make_result_object(diagnostic_context *context,
                                                const diagnostic_info &diagnostic,
                                                diagnostic_t orig_diag_kind) {
  sarif_result *result_obj = new sarif_result;
  set_any_rule_id(context, diagnostic, orig_diag_kind, result_obj);

  if (diagnostic.metadata) {
    // A CWE id of zero means none; a nonzero id is recorded so that the taxonomy can list it.
    if (int cwe_id = diagnostic.metadata->get_cwe()) {
      tolvar_assert(cwe_id > 0);
      json::array *taxa_arr = new json::array;
      json::object *cwe_id_obj = new json::object;
      cwe_id_obj->set_string("id", std::to_string(cwe_id).c_str());
      json::object *tool_component_obj = new json::object;
      tool_component_obj->set_string("name", "cwe");
      cwe_id_obj->set("toolComponent", tool_component_obj);
      taxa_arr->append(cwe_id_obj);
      result_obj->set("taxa", taxa_arr);
      // Adds the id to the set the run's taxonomy is built from; duplicates collapse.
      m_cwe_id_set.insert(cwe_id);
    }
  }

  // With no level written, a reader falls back to the SARIF default.
  if (const char *level = maybe_get_sarif_level(diagnostic.kind))
    result_obj->set_string("level", level);

  // The message is taken here, which also empties the printer for the next diagnostic.
  result_obj->set("message", take_message_object(context->printer));
  result_obj->set("locations", make_locations_arr(diagnostic));

  const rich_location &rich_loc = *diagnostic.rich_loc;
  // A code flow needs at least one thread flow, so a path without events
  // has none.
  if (const diagnostic_path *path = rich_loc.get_path()) {
    if (path->num_events() > 0) {
      json::array *code_flows_arr = new json::array;
      code_flows_arr->append(make_code_flow_object(*path));
      result_obj->set("codeFlows", code_flows_arr);
    }
  }

  // All fix-it hints go into one fix, written as a single artifact change.
  if (rich_loc.get_num_fixit_hints()) {
    json::array *fix_arr = new json::array;
    fix_arr->append(make_fix_object(rich_loc));
    result_obj->set("fixes", fix_arr);
  }
  return result_obj;
}

// The logical location is whatever the client hooks call current at the moment of reporting;
// without hooks there is none.
json::array *sarif_builder::make_locations_arr(const diagnostic_info &diagnostic) {
  json::array *locations_arr = new json::array;
  const logical_location *logical_loc =
      m_context->client_data_hooks
          ? m_context->client_data_hooks->get_current_logical_location()
          : nullptr;
  locations_arr->append(make_location_object(*diagnostic.rich_loc, logical_loc));
  return locations_arr;
}

// ---- Locations ----

static const char *maybe_get_sarif_kind(logical_location_kind kind) {
  switch (kind) {
  case LOGICAL_LOCATION_KIND_UNKNOWN:
    return nullptr;
  case LOGICAL_LOCATION_KIND_FUNCTION:
    return "function";
  case LOGICAL_LOCATION_KIND_MEMBER:
    return "member";
  case LOGICAL_LOCATION_KIND_MODULE:
    return "module";
  case LOGICAL_LOCATION_KIND_NAMESPACE:
    return "namespace";
  case LOGICAL_LOCATION_KIND_TYPE:
    return "type";
  case LOGICAL_LOCATION_KIND_RETURN_TYPE:
    return "returnType";
  case LOGICAL_LOCATION_KIND_PARAMETER:
    return "parameter";
  case LOGICAL_LOCATION_KIND_VARIABLE:
    return "variable";
  }
  // Reached only if the value is outside every enumerator the switch lists.
  tolvar_unreachable();
}

// Builds one object, with each member present only when its getter returns non-null, and wraps it
// in a one-element array.
static json::array *make_logical_locations_arr(const logical_location &logical_loc) {
  json::object *obj = new json::object;
  if (const char *short_name = logical_loc.get_short_name())
    obj->set_string("name", short_name);
  if (const char *name_with_scope = logical_loc.get_name_with_scope())
    obj->set_string("fullyQualifiedName", name_with_scope);
  if (const char *internal_name = logical_loc.get_internal_name())
    obj->set_string("decoratedName", internal_name);
  if (const char *kind = maybe_get_sarif_kind(logical_loc.get_kind()))
    obj->set_string("kind", kind);
  json::array *arr = new json::array;
  arr->append(obj);
  return arr;
}

// "physicalLocation" is left out when the primary location has no file.
json::object *sarif_builder::make_location_object(const rich_location &rich_loc,
                                                  const logical_location *logical_loc) {
  sarif_object *location_obj = new sarif_object;
  if (json::object *phys_loc_obj =
          maybe_make_physical_location_object(rich_loc.get_loc()))
    location_obj->set("physicalLocation", phys_loc_obj);
  if (logical_loc)
    location_obj->set("logicalLocations", make_logical_locations_arr(*logical_loc));
  return location_obj;
}

// Like the rich-location version, but it also takes the logical location and a "message" from the
// event itself. The message text is freed only if it is owned.
json::object *sarif_builder::make_location_object(const diagnostic_event &event) {
  sarif_object *location_obj = new sarif_object;
  if (json::object *phys_loc_obj =
          maybe_make_physical_location_object(event.get_location()))
    location_obj->set("physicalLocation", phys_loc_obj);
  if (const logical_location *logical_loc = event.get_logical_location())
    location_obj->set("logicalLocations", make_logical_locations_arr(*logical_loc));
  label_string desc = event.get_desc(false);
  location_obj->set("message", make_message_object(desc.text));
  if (desc.owned)
    free(desc.text);
  return location_obj;
}

// Returns null for the two special locations and for a location with no file. This leaves
// "physicalLocation" out instead of writing an empty one.
json::object *sarif_builder::maybe_make_physical_location_object(location_t loc) {
  if (loc == NO_LOCATION || loc == PREDEFINED_LOCATION)
    return nullptr;
  expanded_location exploc = expand_location(loc);
  if (!exploc.file)
    return nullptr;
  json::object *phys_loc_obj = new json::object;
  phys_loc_obj->set("artifactLocation", make_artifact_location_object(exploc.file));
  // Every file named by a physical location is recorded, so it later gets an artifact.
  add_file_name(exploc.file);
  if (json::object *region_obj = maybe_make_region_object(loc))
    phys_loc_obj->set("region", region_obj);
  if (json::object *context_region_obj = maybe_make_region_object_for_context(loc))
    phys_loc_obj->set("contextRegion", context_region_obj);
  return phys_loc_obj;
}

// Keeps the first-seen order and adds each name once; later calls with the same name do nothing.
void sarif_builder::add_file_name(const char *filename) {
  if (m_file_name_set.insert(filename).second)
    m_file_names.push_back(filename);
}

// The name is percent-encoded into "uri". A name not starting with '/' is marked relative to
// "PWD".
json::object *sarif_builder::make_artifact_location_object(const char *filename) {
  json::object *artifact_loc_obj = new json::object;
  char *uri = sarif_uri_from_file_name(filename);
  artifact_loc_obj->set_string("uri", uri);
  free(uri);
  // A relative name is resolved against the directory the run started in.
  if (filename[0] != '/') {
    artifact_loc_obj->set_string("uriBaseId", "PWD");
    m_seen_any_relative_paths = true;
  }
  return artifact_loc_obj;
}

// The source file cache is needed to see which characters come before the column.
int sarif_builder::display_column(const expanded_location &exploc) const {
  return location_compute_display_column(*m_context->source_file_cache, exploc,
                                         diagnostic_column_policy(m_tabstop));
}

// Identical pointers, including two null ones, count as the same file. Otherwise both must be
// non-null with equal text.
static bool same_file_p(const expanded_location &a, const expanded_location &b) {
  return a.file == b.file || (a.file && b.file && !strcmp(a.file, b.file));
}

// The start, caret and finish of LOC, when all three lie in one file on a
// real line; false otherwise.
static bool expand_region(location_t loc, expanded_location *start,
                          expanded_location *finish) {
  // The caret location, without its range, is the point the start and finish are checked against.
  location_t caret_loc = get_pure_location(line_table, loc);
  if (caret_loc == NO_LOCATION || caret_loc == PREDEFINED_LOCATION)
    return false;
  source_range src_range = get_range_from_loc(line_table, loc);
  expanded_location exploc_caret = expand_location(caret_loc);
  *start = expand_location(src_range.start);
  *finish = expand_location(src_range.finish);
  // A range whose start or finish lies in another file than the caret gives no region.
  if (!same_file_p(*start, exploc_caret) || !same_file_p(*finish, exploc_caret))
    return false;
  // Lines count from 1: line 0 is no place in the file.
  return start->line > 0 && finish->line > 0;
}

// Columns count from 1; a location without one leaves them out. END_DELTA
// is added to the end's column: 1 for the last character of a range, 0 for
// the place one past the text a fix-it replaces.
json::object *sarif_builder::make_region_object(const expanded_location &start,
                                                const expanded_location &end,
                                                int end_delta) const {
  // For example, a start of 10:5 and an end of 10:7, with end_delta 1 and no tabs, give startLine
  // 10, startColumn 5 and endColumn 8, one past the last character. "endLine" is written only when
  // it differs from startLine.
  json::object *region_obj = new json::object;
  region_obj->set_integer("startLine", start.line);
  if (start.column > 0)
    region_obj->set_integer("startColumn", display_column(start));
  if (end.line != start.line)
    region_obj->set_integer("endLine", end.line);
  if (end.column > 0)
    region_obj->set_integer("endColumn", display_column(end) + end_delta);
  return region_obj;
}

// The region covers the exact range; end_delta 1 makes endColumn one past its last character.
json::object *sarif_builder::maybe_make_region_object(location_t loc) {
  expanded_location start, finish;
  if (!expand_region(loc, &start, &finish))
    return nullptr;
  return make_region_object(start, finish, 1);
}

// The context region has whole lines only, with no columns, plus a snippet of those lines when it
// can be read.
json::object *sarif_builder::maybe_make_region_object_for_context(location_t loc) {
  expanded_location start, finish;
  if (!expand_region(loc, &start, &finish))
    return nullptr;
  json::object *region_obj = new json::object;
  region_obj->set_integer("startLine", start.line);
  // For a single-line range "endLine" is left out, since it defaults to startLine.
  if (finish.line != start.line)
    region_obj->set_integer("endLine", finish.line);
  if (json::object *snippet_obj =
          maybe_make_snippet_object(start.file, start.line, finish.line))
    region_obj->set("snippet", snippet_obj);
  return region_obj;
}

json::object *sarif_builder::maybe_make_snippet_object(const char *filename,
                                                       int start_line,
                                                       int end_line) const {
  std::string text;
  for (int line_num = start_line; line_num <= end_line; line_num++) {
    char_span line = m_context->source_file_cache->get_source_line(filename, line_num);
    if (!line.ptr)
      return nullptr;
    text.append(line.ptr, line.len);
    text += '\n';
  }
  if (!cpp_valid_utf8_p(text.data(), text.size()))
    return nullptr;
  json::object *snippet_obj = new json::object;
  snippet_obj->set("text", new json::string(text.data(), text.size()));
  return snippet_obj;
}

// The next location is already one past the replaced text, so end_delta is 0. For example,
// replacing columns 5 to 7 with no tabs gives endColumn 8.
json::object *sarif_builder::make_region_object_for_hint(const fixit_hint &hint) {
  return make_region_object(expand_location(hint.get_start_loc()),
                            expand_location(hint.get_next_loc()), 0);
}

// The artifact comes from the primary location. Each hint becomes one replacement, in hint order,
// holding the deleted region and the inserted text.
json::object *sarif_builder::make_fix_object(const rich_location &rich_loc) {
  json::object *artifact_change_obj = new json::object;
  // Fix-its are only accepted at locations with a file and columns.
  expanded_location exploc = expand_location(rich_loc.get_loc());
  artifact_change_obj->set("artifactLocation",
                           exploc.file ? make_artifact_location_object(exploc.file)
                                       : new json::object);
  json::array *replacement_arr = new json::array;
  for (unsigned i = 0; i < rich_loc.get_num_fixit_hints(); i++) {
    const fixit_hint *hint = rich_loc.get_fixit_hint(i);
    json::object *replacement_obj = new json::object;
    replacement_obj->set("deletedRegion", make_region_object_for_hint(*hint));
    json::object *content_obj = new json::object;
    // The length is passed explicitly, so the replacement text is taken by length rather than up
    // to a terminator.
    content_obj->set("text", new json::string(hint->get_string(), hint->get_length()));
    replacement_obj->set("insertedContent", content_obj);
    replacement_arr->append(replacement_obj);
  }
  artifact_change_obj->set("replacements", replacement_arr);

  json::array *artifact_change_arr = new json::array;
  artifact_change_arr->append(artifact_change_obj);
  json::object *fix_obj = new json::object;
  fix_obj->set("artifactChanges", artifact_change_arr);
  return fix_obj;
}

// ---- Code flows ----

json::object *sarif_builder::make_code_flow_object(const diagnostic_path &path) {
  // Builds one code flow holding one thread flow per thread that has events.
  sarif_object *code_flow_obj = new sarif_object;
  json::array *thread_flows_arr = new json::array;
  // Thread flows appear in the order their threads first have an event.
  std::map<unsigned, sarif_thread_flow *> thread_flows;
  for (unsigned i = 0; i < path.num_events(); i++) {
    const diagnostic_event &event = path.get_event(i);
    unsigned thread_id = event.get_thread_id();
    // The reference points into the map's slot, so a newly seen thread finds it null and fills it
    // in. For example, events in threads 1, 0, 1 give thread flows in the order [1, 0], and the
    // third event joins thread 1's flow.
    sarif_thread_flow *&thread_flow = thread_flows[thread_id];
    if (!thread_flow) {
      thread_flow = new sarif_thread_flow(path.get_thread(thread_id));
      thread_flows_arr->append(thread_flow);
    }
    // The path index i is passed so that "executionOrder" reflects the order of the whole path.
    thread_flow->add_location(make_thread_flow_location_object(event, i));
  }
  code_flow_obj->set("threadFlows", thread_flows_arr);
  return code_flow_obj;
}

json::object *
sarif_builder::make_thread_flow_location_object(const diagnostic_event &event,
                                                int path_event_idx) {
  // The event adds its own properties first, before the standard members are set.
  sarif_object *thread_flow_loc_obj = new sarif_object;
  event.maybe_add_sarif_properties(*thread_flow_loc_obj);
  thread_flow_loc_obj->set("location", make_location_object(event));

  diagnostic_event::meaning m = event.get_meaning();
  // Verb, noun and property strings, in that order. Null entries are skipped, and "kinds" is left
  // out when all three are null.
  const char *kinds[] = {diagnostic_event::meaning::maybe_get_verb_str(m.m_verb),
                         diagnostic_event::meaning::maybe_get_noun_str(m.m_noun),
                         diagnostic_event::meaning::maybe_get_property_str(m.m_property)};
  json::array *kinds_arr = nullptr;
  for (const char *kind : kinds) {
    if (!kind)
      continue;
    if (!kinds_arr)
      kinds_arr = new json::array;
    kinds_arr->append(new json::string(kind));
  }
  if (kinds_arr)
    thread_flow_loc_obj->set("kinds", kinds_arr);

  // The event's stack depth becomes its "nestingLevel".
  thread_flow_loc_obj->set_integer("nestingLevel", event.get_stack_depth());
  // Counts from 1: path event 0 gets executionOrder 1.
  thread_flow_loc_obj->set_integer("executionOrder", path_event_idx + 1);
  return thread_flow_loc_obj;
}

// ---- The run ----

json::object *sarif_builder::make_driver_tool_component_object() const {
  // With version info, each member is set only if the info supplies it. Without version info, the
  // program name and the build-time defaults are used. The full name and the URL are allocated and
  // freed here.
  json::object *driver_obj = new json::object;
  const client_version_info *vinfo =
      m_context->client_data_hooks ? m_context->client_data_hooks->get_any_version_info()
                                   : nullptr;
  if (vinfo) {
    if (const char *name = vinfo->get_tool_name())
      driver_obj->set_string("name", name);
    if (char *full_name = vinfo->maybe_make_full_name()) {
      driver_obj->set_string("fullName", full_name);
      free(full_name);
    }
    if (const char *version = vinfo->get_version_string())
      driver_obj->set_string("version", version);
    if (char *version_url = vinfo->maybe_make_version_url()) {
      driver_obj->set_string("informationUri", version_url);
      free(version_url);
    }
  } else {
    // A reader needs the tool's name; the drivers install no hooks.
    driver_obj->set_string("name", progname ? progname : "tolvar");
    driver_obj->set_string("version", default_tool_version);
    driver_obj->set_string("informationUri", default_tool_information_uri);
  }
  // The driver takes the rules array into its tree, so flush_to_file sets m_rules_arr to null.
  driver_obj->set("rules", m_rules_arr);
  return driver_obj;
}

// "extensions" lists the plugins the version info reports; it is absent without version info or
// when there are no plugins.
json::object *sarif_builder::make_tool_object() const {
  json::object *tool_obj = new json::object;
  tool_obj->set("driver", make_driver_tool_component_object());

  const client_version_info *vinfo =
      m_context->client_data_hooks ? m_context->client_data_hooks->get_any_version_info()
                                   : nullptr;
  if (vinfo) {
    // A local visitor collects the plugins. It creates its array only on the first plugin, so no
    // plugins means no array.
    class plugin_collector : public client_version_info::plugin_visitor {
    public:
      void on_plugin(const client_version_info::plugin &p) override {
        json::object *plugin_obj = new json::object;
        if (const char *short_name = p.get_short_name())
          plugin_obj->set_string("name", short_name);
        if (char *full_name = p.maybe_make_full_name()) {
          plugin_obj->set_string("fullName", full_name);
          free(full_name);
        }
        if (const char *version = p.get_version())
          plugin_obj->set_string("version", version);
        if (!m_arr)
          m_arr = new json::array;
        m_arr->append(plugin_obj);
      }
      json::array *m_arr = nullptr;
    };
    plugin_collector collector;
    vinfo->for_each_plugin(collector);
    if (collector.m_arr)
      tool_obj->set("extensions", collector.m_arr);
  }
  return tool_obj;
}

// Lists each recorded CWE id once, in ascending order, with a "helpUri" from get_cwe_url that is
// freed once stored.
json::object *sarif_builder::make_taxonomy_object() const {
  json::object *taxonomy_obj = new json::object;
  taxonomy_obj->set_string("name", "CWE");
  taxonomy_obj->set_string("version", "4.7");
  taxonomy_obj->set_string("organization", "MITRE");
  taxonomy_obj->set("shortDescription",
                    make_message_object("The MITRE Common Weakness Enumeration"));
  json::array *taxa_arr = new json::array;
  for (int cwe_id : m_cwe_id_set) {
    json::object *taxon_obj = new json::object;
    taxon_obj->set_string("id", std::to_string(cwe_id).c_str());
    char *url = get_cwe_url(cwe_id);
    taxon_obj->set_string("helpUri", url);
    free(url);
    taxa_arr->append(taxon_obj);
  }
  taxonomy_obj->set("taxa", taxa_arr);
  return taxonomy_obj;
}

json::object *sarif_builder::make_original_uri_base_ids_object() const {
  json::object *pwd_art_loc_obj = new json::object;
  if (const char *pwd = getpwd()) {
    size_t len = strlen(pwd);
    std::string dir = pwd;
    // Relative references resolve against a directory only with its '/'.
    if (len == 0 || pwd[len - 1] != '/')
      dir += '/';
    char *uri = sarif_uri_from_file_name(dir.c_str());
    pwd_art_loc_obj->set_string("uri", (std::string("file://") + uri).c_str());
    free(uri);
  }
  json::object *original_uri_base_ids_obj = new json::object;
  original_uri_base_ids_obj->set("PWD", pwd_art_loc_obj);
  return original_uri_base_ids_obj;
}

// The whole file becomes "contents" only if it can be read and is valid UTF-8; otherwise the
// artifact has no contents.
json::object *
sarif_builder::maybe_make_artifact_content_object(const char *filename) const {
  char_span text = m_context->source_file_cache->get_source_file_content(filename);
  if (!text.ptr || !cpp_valid_utf8_p(text.ptr, text.len))
    return nullptr;
  json::object *artifact_content_obj = new json::object;
  artifact_content_obj->set("text", new json::string(text.ptr, text.len));
  return artifact_content_obj;
}

// The location is made the same way as in results, so a relative name here also sets
// m_seen_any_relative_paths.
json::object *sarif_builder::make_artifact_object(const char *filename) {
  json::object *artifact_obj = new json::object;
  artifact_obj->set("location", make_artifact_location_object(filename));
  if (json::object *artifact_content_obj = maybe_make_artifact_content_object(filename))
    artifact_obj->set("contents", artifact_content_obj);
  if (m_context->client_data_hooks) {
    if (const char *source_lang =
            m_context->client_data_hooks->maybe_get_sarif_source_language(filename))
      artifact_obj->set_string("sourceLanguage", source_lang);
  }
  return artifact_obj;
}

// Whether the log is written because the run is ending before its time. A
// log written while a diagnostic is being reported is written because that
// diagnostic ends the run (a fatal or internal error, -Wfatal-errors); the
// error limit ends it before the next diagnostic is reported.
bool sarif_builder::run_ended_early() const {
  // Errors, sorries and promoted warnings are counted together. For example, with max_errors 3,
  // two errors and one sorry reach the limit. A max_errors of 0 means no limit.
  const int *counts = m_context->kind_counts;
  int errors = counts[DIAG_ERROR] + counts[DIAG_SORRY] + counts[DIAG_WERROR];
  return m_context->lock_depth > 0 ||
         (m_context->max_errors > 0 && errors >= m_context->max_errors);
}

// The invocation's success is settled first. Then the tool, taxonomies, invocations, artifacts and
// results are moved into one run. The log is written, followed by a newline, and freed.
void sarif_builder::flush_to_file(FILE *outf) {
  // A run that stopped early is marked as failed even when no internal error was recorded.
  if (run_ended_early())
    m_invocation_obj->mark_failed();
  // Must run before the invocation is added below, so that its members are complete.
  m_invocation_obj->prepare_to_flush(*m_context);

  json::object *run_obj = new json::object;
  run_obj->set("tool", make_tool_object());
  // The rules array now belongs to the driver object built above.
  m_rules_arr = nullptr;
  if (!m_cwe_id_set.empty()) {
    json::array *taxonomies_arr = new json::array;
    taxonomies_arr->append(make_taxonomy_object());
    run_obj->set("taxonomies", taxonomies_arr);
  }
  json::array *invocations_arr = new json::array;
  invocations_arr->append(m_invocation_obj);
  // The invocation now belongs to the array, so the destructor must not delete it.
  m_invocation_obj = nullptr;
  run_obj->set("invocations", invocations_arr);
  // Artifacts are made first: their locations may be relative too.
  json::array *artifacts_arr = new json::array;
  for (const std::string &filename : m_file_names)
    artifacts_arr->append(make_artifact_object(filename.c_str()));
  // Checked after the artifacts are made, since artifact locations can set the flag too.
  if (m_seen_any_relative_paths)
    run_obj->set("originalUriBaseIds", make_original_uri_base_ids_object());
  run_obj->set("artifacts", artifacts_arr);
  run_obj->set("results", m_results_array);
  // The results now belong to the run; the group pointer into them is no longer used.
  m_results_array = nullptr;

  json::array *runs_arr = new json::array;
  runs_arr->append(run_obj);
  json::object *log_obj = new json::object;
  log_obj->set_string("$schema", sarif_schema_uri);
  log_obj->set_string("version", "2.1.0");
  log_obj->set("runs", runs_arr);

  // The log is written with the formatting chosen at construction; the newline and flush follow
  // it.
  log_obj->dump(outf, m_formatted);
  fputc('\n', outf);
  fflush(outf);
  // Frees the whole tree, including the invocation, results and rules handed over above.
  delete log_obj;
}

// ---- Output formats ----

class sarif_output_format : public diagnostic_output_format {
public:
  // Groups need no setup; a result opens with the group's first diagnostic.
  void on_begin_group() override {}
  // Closing the group makes the next diagnostic start a new result.
  void on_end_group() override { m_builder.end_group(); }
  void on_begin_diagnostic(const diagnostic_info &) override {}
  void on_end_diagnostic(const diagnostic_info &diagnostic,
                         diagnostic_t orig_diag_kind) override {
    // Everything is deferred until the diagnostic is complete, when its message is in the printer.
    m_builder.end_diagnostic(&m_context, diagnostic, orig_diag_kind);
  }
  void on_diagram(const diagnostic_diagram &diagram) override {
    m_builder.emit_diagram(&m_context, diagram);
  }

protected:
  // Only the stream and file formats construct this, and each chooses its own destination.
  sarif_output_format(diagnostic_context &context, bool formatted)
      : diagnostic_output_format(context), m_builder(&context, formatted) {}

  // Holds the whole log until the derived format's destructor writes it.
  sarif_builder m_builder;
};

class sarif_stream_output_format;
// The stream format that writes to standard error, if any.
sarif_stream_output_format *stderr_format;

// Writes the log to a stream when the format is destroyed.
class sarif_stream_output_format : public sarif_output_format {
public:
  sarif_stream_output_format(diagnostic_context &context, bool formatted, FILE *stream)
      : sarif_output_format(context, formatted), m_stream(stream) {}
  // Writing happens here, so the log appears only when the context destroys the format. The global
  // is cleared so that the internal-error handler no longer finds this format.
  ~sarif_stream_output_format() override {
    m_builder.flush_to_file(m_stream);
    if (stderr_format == this)
      stderr_format = nullptr;
  }
  // Only a format writing to standard error claims that stream for machine-readable output.
  bool machine_readable_stderr_p() const override { return m_stream == stderr; }
  // Notices are dropped until take_notices has been called.
  void on_notice(const char *text) override {
    if (m_taking_notices)
      m_builder.add_notice(text);
  }
  // From an internal error on, notices (the backtrace, the bug-report
  // lines) become notifications of the log.
  void take_notices() { m_taking_notices = true; }

private:
  // Not opened or closed by this class.
  FILE *m_stream;
  // Set by take_notices, which sarif_ice_handler calls.
  bool m_taking_notices = false;
};

// Writes the log to a file named from a base name when the format is destroyed.
class sarif_file_output_format : public sarif_output_format {
public:
  sarif_file_output_format(diagnostic_context &context, bool formatted,
                           const char *base_file_name)
      : sarif_output_format(context, formatted),
        m_base_file_name(xstrdup(base_file_name)) {}
  // For example, a base name "tolvar" gives "tolvar.sarif". If the file cannot be opened, a notice
  // goes to standard error and the log is never written; the builder's destructor frees it.
  ~sarif_file_output_format() override {
    char *filename = xasprintf("%s.sarif", m_base_file_name);
    FILE *outf = fopen(filename, "w");
    if (outf == nullptr) {
      const char *errstr = xstrerror(errno);
      fnotice(stderr, "error: unable to open '%s' for writing: %s\n", filename, errstr);
    } else {
      m_builder.flush_to_file(outf);
      fclose(outf);
    }
    free(filename);
    free(m_base_file_name);
  }
  // The file format never writes to standard error.
  bool machine_readable_stderr_p() const override { return false; }

private:
  char *m_base_file_name;
};

// Turns off the text-only extras, installs the internal-error handler, and makes FORMAT the
// context's output format.
void diagnostic_output_format_init_sarif(diagnostic_context *context,
                                         sarif_output_format *format) {
  // Machine-readable output carries none of the text decorations.
  context->path_printer_callback = nullptr;
  // Internal errors go through sarif_ice_handler, which can route the text that follows into the
  // log.
  context->ice_handler_callback = sarif_ice_handler;
  context->show_cwe = false;
  context->show_rules = false;
  context->show_option_requested = false;
  context->printer->show_color = false;
  context->set_output_format(format);
}

} // namespace

// If the active format is the one writing to standard error, it starts collecting notices, and the
// context finishes at internal-error exit. Otherwise context->finish() runs before the plain-text
// heading is printed to standard error.
void sarif_ice_handler(diagnostic_context *context) {
  // On standard error the log must be all there is: it takes in what the
  // internal-error path still says and is written as that path ends.
  if (stderr_format && context->output_format == stderr_format) {
    // Notices from here on become "note" notifications of the invocation instead of being dropped.
    stderr_format->take_notices();
    context->finish_at_internal_error_exit();
    return;
  }
  context->finish();
  fnotice(stderr, "Internal compiler error:\n");
}

// The same as the stream version with standard error as the stream.
void diagnostic_output_format_init_sarif_stderr(diagnostic_context *context,
                                                bool formatted) {
  diagnostic_output_format_init_sarif_stream(context, formatted, stderr);
}

// Without a base name, the program name, or failing that "tolvar", is used; a program name of
// "tolvar" gives "tolvar.sarif".
void diagnostic_output_format_init_sarif_file(diagnostic_context *context, bool formatted,
                                              const char *base_file_name) {
  // A driver run has no output base name.
  if (base_file_name == nullptr)
    base_file_name = progname != nullptr ? progname : "tolvar";
  diagnostic_output_format_init_sarif(
      context, new sarif_file_output_format(*context, formatted, base_file_name));
}

// The format writes to STREAM when it is destroyed. If STREAM is standard error, it is also
// recorded in the global for sarif_ice_handler.
void diagnostic_output_format_init_sarif_stream(diagnostic_context *context,
                                                bool formatted, FILE *stream) {
  sarif_stream_output_format *format =
      new sarif_stream_output_format(*context, formatted, stream);
  diagnostic_output_format_init_sarif(context, format);
  // Only a format on standard error is recorded, so internal errors route notices only into a log
  // that owns that stream.
  if (stream == stderr)
    stderr_format = format;
}

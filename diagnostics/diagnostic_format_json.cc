// The JSON output format: each diagnostic group becomes one object of a
// top-level array, printed once when the format goes away.
#include "diagnostics/diagnostic_format_json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/diagnostic_output_format.h"
#include "diagnostics/diagnostic_text_format.h"
#include "diagnostics/file_cache.h"
#include "diagnostics/json.h"
#include "diagnostics/source_location.h"
#include "preprocessor/locations/rich_location.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

// Collects diagnostics in one in-memory array and writes nothing until a subclass destructor calls
// flush_to_file. Every object built below is appended into this tree, so deleting the array frees
// them all.
class json_output_format : public diagnostic_output_format {
public:
  ~json_output_format() override { delete m_toplevel_array; }

  void on_begin_group() override {}
  // Clearing the current group makes the next diagnostic start a new top-level object.
  void on_end_group() override {
    m_cur_group = nullptr;
    m_cur_children_array = nullptr;
  }
  void on_begin_diagnostic(const diagnostic_info &) override {}
  void on_end_diagnostic(const diagnostic_info &diagnostic,
                         diagnostic_t orig_diag_kind) override;
  void on_diagram(const diagnostic_diagram &) override {}

protected:
  // Protected, so only the stderr and file variants construct it; the array starts empty.
  json_output_format(diagnostic_context &context, bool formatted)
      : diagnostic_output_format(context), m_toplevel_array(new json::array),
        m_cur_group(nullptr), m_cur_children_array(nullptr), m_formatted(formatted) {}

  void flush_to_file(FILE *outf) {
    // m_formatted chooses formatted or compact dumping, and a newline ends the document.
    m_toplevel_array->dump(outf, m_formatted);
    fprintf(outf, "\n");
  }

private:
  json::array *m_toplevel_array;
  json::object *m_cur_group;         // top-level object of the open group
  json::array *m_cur_children_array; // its "children"
  // Passed to dump when the document is written.
  bool m_formatted;
};

class json_stderr_output_format : public json_output_format {
public:
  json_stderr_output_format(diagnostic_context &context, bool formatted)
      : json_output_format(context, formatted) {}
  // The whole document reaches stderr only when the format is destroyed.
  ~json_stderr_output_format() override { flush_to_file(stderr); }
  // Tells fnotice that stderr belongs to this format, so stderr notices are routed to on_notice
  // instead of printed.
  bool machine_readable_stderr_p() const override { return true; }
};

class json_file_output_format : public json_output_format {
public:
  // The base name is copied, so the caller's string need not outlive the format; the copy is freed
  // in the destructor.
  json_file_output_format(diagnostic_context &context, bool formatted,
                          const char *base_file_name)
      : json_output_format(context, formatted),
        m_base_file_name(xstrdup(base_file_name)) {}

  // Written here, while this is still the file variant, so that the failure
  // notice is not taken for machine-readable standard-error output.
  ~json_file_output_format() override {
    // A base name of foo gives foo.tolvar.json.
    char *filename = concat_json_name();
    FILE *outf = fopen(filename, "w");
    // If the file cannot be opened, nothing is written; the notice names the file and the errno
    // text.
    if (outf == nullptr) {
      const char *errstr = xstrerror(errno);
      fnotice(stderr, "error: unable to open '%s' for writing: %s\n", filename, errstr);
    } else {
      flush_to_file(outf);
      fclose(outf);
    }
    free(filename);
    free(m_base_file_name);
  }
  // This format never writes to stderr, so fnotice prints stderr notices directly.
  bool machine_readable_stderr_p() const override { return false; }

private:
  char *concat_json_name() const { return xasprintf("%s.tolvar.json", m_base_file_name); }

  char *m_base_file_name;
};

// ---- Locations ----

namespace {

struct column_key {
  const char *key;
  diagnostics_column_unit unit;
};
// Every unit the context may select must have an entry here, or the assertion in
// json_from_expanded_location fails.
const column_key column_keys[] = {{"display-column", COLUMN_UNIT_DISPLAY},
                                  {"byte-column", COLUMN_UNIT_BYTE}};

} // namespace

// Writes every column kind, then repeats the one the context selected as "column". The file key is
// omitted when the location has none, while line is always written.
json::object *json_from_expanded_location(diagnostic_context *context, location_t loc) {
  expanded_location exploc = expand_location(loc);
  json::object *result = new json::object;
  if (exploc.file)
    result->set_string("file", exploc.file);
  result->set_integer("line", exploc.line);

  int the_column = -1;
  bool unit_found = false;
  for (const column_key &ck : column_keys) {
    int col = convert_column_unit(*context->source_file_cache, ck.unit, context->tabstop,
                                  exploc);
    // Converted columns count from 1 and are shifted by column_origin. With origin 1, column 5
    // stays 5; with origin 0 it becomes 4. A value of 0 or less means no column and becomes -1
    // whatever the origin.
    col = col <= 0 ? -1 : context->column_origin + col - 1;
    result->set_integer(ck.key, col);
    if (ck.unit == context->column_unit_setting) {
      the_column = col;
      unit_found = true;
    }
  }
  tolvar_assert(unit_found);
  result->set_integer("column", the_column);
  return result;
}

static json::object *json_from_location_range(diagnostic_context *context,
                                              const location_range *range,
                                              unsigned range_idx) {
  // Location 0 needs no line table: the drivers report through it.
  if (range->loc == NO_LOCATION)
    return nullptr;
  // Null is returned for a range without a usable location, and the caller skips it.
  location_t caret_loc = get_pure_location(line_table, range->loc);
  if (caret_loc == NO_LOCATION)
    return nullptr;
  source_range src = get_range_from_loc(line_table, range->loc);

  json::object *result = new json::object;
  result->set("caret", json_from_expanded_location(context, caret_loc));
  // start and finish are written only when they add something beyond the caret and are real
  // locations.
  if (src.start != caret_loc && src.start != NO_LOCATION)
    result->set("start", json_from_expanded_location(context, src.start));
  if (src.finish != caret_loc && src.finish != NO_LOCATION)
    result->set("finish", json_from_expanded_location(context, src.finish));
  if (range->label) {
    label_string text = range->label->get_text(range_idx);
    if (text.text)
      result->set_string("label", text.text);
    // The label's text is freed only when get_text reports that it is owned; a null text leaves
    // the key out.
    if (text.owned)
      free(text.text);
  }
  return result;
}

static json::object *json_from_fixit_hint(diagnostic_context *context,
                                          const fixit_hint *hint) {
  json::object *result = new json::object;
  result->set("start", json_from_expanded_location(context, hint->get_start_loc()));
  result->set("next", json_from_expanded_location(context, hint->get_next_loc()));
  // The replacement is taken by its length rather than up to a terminator.
  result->set("string", new json::string(hint->get_string(), hint->get_length()));
  return result;
}

static json::object *json_from_metadata(const diagnostic_metadata *metadata) {
  json::object *result = new json::object;
  // Only a nonzero CWE is written, so metadata without one yields an empty object.
  if (metadata->get_cwe())
    result->set_integer("cwe", metadata->get_cwe());
  return result;
}

// ---- One diagnostic ----

void json_output_format::on_end_diagnostic(const diagnostic_info &diagnostic,
                                           diagnostic_t orig_diag_kind) {
  json::object *diag_obj = new json::object;

  // The kind's prefix text without its ": ".
  const char *kind_text = diagnostic_kind_text[diagnostic.kind];
  size_t len = strlen(kind_text);
  // The kind text must end in ": " and be at least three bytes long; for example, "error: " gives
  // "error".
  tolvar_assert(len >= 3 && kind_text[len - 2] == ':' && kind_text[len - 1] == ' ');
  diag_obj->set("kind", new json::string(kind_text, len - 2));

  pretty_printer *pp = m_context.printer;
  // The message was already formatted into the context's printer. Clearing it afterwards keeps it
  // from running into the next diagnostic's text.
  diag_obj->set_string("message", pp_formatted_text(pp));
  pp_clear_output_area(pp);

  // Both callbacks return a heap string or null; null leaves the key out.
  if (m_context.option_name_callback) {
    if (char *option_text = m_context.option_name_callback(
            &m_context, diagnostic.option_index, orig_diag_kind, diagnostic.kind)) {
      diag_obj->set_string("option", option_text);
      free(option_text);
    }
  }
  if (m_context.option_url_callback) {
    if (char *option_url = m_context.option_url_callback(
            &m_context, diagnostic.option_index, m_context.option_lang_mask)) {
      diag_obj->set_string("option_url", option_url);
      free(option_url);
    }
  }

  // The first diagnostic of a group is the group's object; the others are
  // its children.
  if (m_cur_group) {
    tolvar_assert(m_cur_children_array);
    m_cur_children_array->append(diag_obj);
  } else {
    m_toplevel_array->append(diag_obj);
    m_cur_group = diag_obj;
    // The children array and column-origin appear only on top-level objects; later members of the
    // group go into this array.
    m_cur_children_array = new json::array;
    diag_obj->set("children", m_cur_children_array);
    diag_obj->set_integer("column-origin", m_context.column_origin);
  }

  const rich_location *richloc = diagnostic.rich_loc;
  json::array *loc_array = new json::array;
  // Ranges that yield null are left out, so an array index need not equal the range index the
  // label was asked for.
  for (unsigned i = 0; i < richloc->get_num_locations(); i++) {
    if (json::object *loc_obj =
            json_from_location_range(&m_context, richloc->get_range(i), i))
      loc_array->append(loc_obj);
  }
  diag_obj->set("locations", loc_array);

  // fixits appears only when there are hints, while locations is always present, possibly empty.
  if (richloc->get_num_fixit_hints()) {
    json::array *fixit_array = new json::array;
    for (unsigned i = 0; i < richloc->get_num_fixit_hints(); i++)
      fixit_array->append(json_from_fixit_hint(&m_context, richloc->get_fixit_hint(i)));
    diag_obj->set("fixits", fixit_array);
  }

  if (diagnostic.metadata)
    diag_obj->set("metadata", json_from_metadata(diagnostic.metadata));

  if (const diagnostic_path *path = richloc->get_path()) {
    // A path is written only when the context has a JSON path callback and that callback returns a
    // value.
    if (m_context.path_json_callback) {
      if (json::value *path_value = m_context.path_json_callback(&m_context, path))
        diag_obj->set("path", path_value);
    }
  }

  diag_obj->set_bool("escape-source", richloc->escape_on_output_p());
}

// ---- Installation ----

// The document, the internal error in it, is written as the internal-error
// path ends; on standard error it is then the only text.
static void json_ice_handler(diagnostic_context *context) {
  context->finish_at_internal_error_exit();
}

// Shared by both installers and run before the format is set.
static void diagnostic_output_format_init_json(diagnostic_context *context) {
  // Machine-readable output carries none of the text decorations.
  context->path_printer_callback = nullptr;
  context->ice_handler_callback = json_ice_handler;
  context->show_cwe = false;
  context->show_rules = false;
  context->show_option_requested = false;
  // The message text is read from this printer, so color codes would end up inside the JSON
  // strings.
  context->printer->show_color = false;
}

void diagnostic_output_format_init_json_stderr(diagnostic_context *context,
                                               bool formatted) {
  diagnostic_output_format_init_json(context);
  // The document is written when this format object is destroyed, not as diagnostics arrive.
  context->set_output_format(new json_stderr_output_format(*context, formatted));
}

void diagnostic_output_format_init_json_file(diagnostic_context *context, bool formatted,
                                             const char *base_file_name) {
  // A driver run has no output base name.
  if (base_file_name == nullptr)
    base_file_name = progname != nullptr ? progname : "tolvar";
  diagnostic_output_format_init_json(context);
  context->set_output_format(
      new json_file_output_format(*context, formatted, base_file_name));
}

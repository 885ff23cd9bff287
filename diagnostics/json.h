// The JSON document model of the machine-readable outputs and its printer.
#ifndef DIAGNOSTICS_JSON_H
#define DIAGNOSTICS_JSON_H

#include <cstddef>
#include <cstdio>

#include "support/hash_map.h"
#include "support/vec.h"

class pretty_printer;

namespace json {

enum value_kind {
  JSON_OBJECT = 0,
  JSON_ARRAY = 1,
  JSON_INTEGER = 2,
  JSON_FLOAT = 3,
  JSON_STRING = 4,
  JSON_TRUE = 5,
  JSON_FALSE = 6,
  JSON_NULL = 7
};

class value {
public:
  value() = default;
  value(const value &) = delete;
  value &operator=(const value &) = delete;
  virtual ~value() {}
  virtual value_kind get_kind() const = 0;
  // FORMATTED: newlines and indentation; else one line.
  virtual void print(pretty_printer *pp, bool formatted) const = 0;

  // Prints to OUT and flushes it.
  void dump(FILE *out, bool formatted) const;
};

// Members print in the order their keys were first set.
class object : public value {
public:
  ~object() override;
  value_kind get_kind() const override { return JSON_OBJECT; }
  void print(pretty_printer *pp, bool formatted) const override;

  // Takes ownership of V; an existing key keeps its place and its old value
  // is deleted.
  void set(const char *key, value *v);
  value *get(const char *key) const;

  void set_string(const char *key, const char *utf8_value);
  void set_integer(const char *key, long v);
  void set_float(const char *key, double v);
  void set_bool(const char *key, bool v);

private:
  // Keys are owned by m_keys; the map points at the same texts.
  mutable hash_map<const char *, value *, nofree_string_hash> m_map;
  auto_vec<char *> m_keys;
};

class array : public value {
public:
  ~array() override;
  value_kind get_kind() const override { return JSON_ARRAY; }
  void print(pretty_printer *pp, bool formatted) const override;

  // Takes ownership of V.
  void append(value *v);

private:
  auto_vec<value *> m_elements;
};

class float_number : public value {
public:
  explicit float_number(double v) : m_value(v) {}
  value_kind get_kind() const override { return JSON_FLOAT; }
  void print(pretty_printer *pp, bool formatted) const override;

private:
  double m_value;
};

class integer_number : public value {
public:
  explicit integer_number(long v) : m_value(v) {}
  value_kind get_kind() const override { return JSON_INTEGER; }
  void print(pretty_printer *pp, bool formatted) const override;

private:
  long m_value;
};

// Any bytes, NUL included; printed as UTF-8 with escapes.
class string : public value {
public:
  explicit string(const char *utf8);
  string(const char *utf8, size_t len);
  ~string() override;
  value_kind get_kind() const override { return JSON_STRING; }
  void print(pretty_printer *pp, bool formatted) const override;

private:
  char *m_utf8;
  size_t m_len;
};

// true, false or null.
class literal : public value {
public:
  explicit literal(value_kind kind) : m_kind(kind) {}
  explicit literal(bool v) : m_kind(v ? JSON_TRUE : JSON_FALSE) {}
  value_kind get_kind() const override { return m_kind; }
  void print(pretty_printer *pp, bool formatted) const override;

private:
  value_kind m_kind;
};

} // namespace json

#endif

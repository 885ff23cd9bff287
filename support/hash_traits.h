// Descriptors of hash table keys: hash, equality, removal and the empty and
// deleted markers of the slot type.
#ifndef SUPPORT_HASH_TRAITS_H
#define SUPPORT_HASH_TRAITS_H

#include "support/hashtab.h"
#include "support/string_hash.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Every descriptor provides:
//   value_type, compare_type;
//   static hashval_t hash(const value_type &);
//   static bool equal(const value_type &, const compare_type &);
//   static void remove(value_type &);       the table gives up an entry
//   static void mark_empty(value_type &), mark_deleted(value_type &);
//   static bool is_empty(const value_type &), is_deleted(const value_type &);
//   static const bool empty_zero_p;          zeroed memory reads as empty

// Pointer-like keys: 0 is empty, 1 is deleted.
template <typename Type> struct pointer_marker_traits {
  static const bool empty_zero_p = true;
  static void mark_empty(Type &e) { e = nullptr; }
  static void mark_deleted(Type &e) { e = reinterpret_cast<Type>(uintptr_t{1}); }
  static bool is_empty(const Type &e) { return e == nullptr; }
  static bool is_deleted(const Type &e) {
    return e == reinterpret_cast<Type>(uintptr_t{1});
  }
};

// Compared by address; the low bits of an aligned address carry nothing.
template <typename Type> struct pointer_hash : pointer_marker_traits<Type *> {
  typedef Type *value_type;
  typedef Type *compare_type;
  static hashval_t hash(const value_type &p) {
    return (hashval_t)(reinterpret_cast<uintptr_t>(p) >> 3);
  }
  static bool equal(const value_type &a, const compare_type &b) { return a == b; }
  static void remove(value_type &) {}
};

// Integers that hash to themselves, with two values set aside as markers.
template <typename Type, Type Empty, Type Deleted> struct int_hash {
  static_assert(Empty != Deleted, "the markers must differ");
  typedef Type value_type;
  typedef Type compare_type;
  static const bool empty_zero_p = Empty == 0;
  static hashval_t hash(value_type x) { return (hashval_t)x; }
  static bool equal(value_type a, value_type b) { return a == b; }
  static void remove(value_type &) {}
  static void mark_empty(value_type &x) { x = Empty; }
  static void mark_deleted(value_type &x) { x = Deleted; }
  static bool is_empty(value_type x) { return x == Empty; }
  static bool is_deleted(value_type x) { return x == Deleted; }
};

// Strings compared by contents; the table does not own them.
struct nofree_string_hash : pointer_marker_traits<const char *> {
  typedef const char *value_type;
  typedef const char *compare_type;
  static hashval_t hash(const char *s) { return string_hash(s); }
  static bool equal(const char *a, const char *b) { return strcmp(a, b) == 0; }
  static void remove(const char *&) {}
};

// Strings compared by contents and owned by the table, which frees them.
struct free_string_hash : pointer_marker_traits<char *> {
  typedef char *value_type;
  typedef const char *compare_type;
  static hashval_t hash(const char *s) { return string_hash(s); }
  static bool equal(const char *a, const char *b) { return strcmp(a, b) == 0; }
  static void remove(char *&s) { free(s); }
};

// The descriptor a key type gets when none is named: pointers by address.
template <typename Type> struct default_hash_traits;
template <typename Type> struct default_hash_traits<Type *> : pointer_hash<Type> {};

#endif

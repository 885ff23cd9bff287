// Map from keys to values over the hash table template; a slot is a
// {key, value} pair whose state is that of its key.
#ifndef SUPPORT_HASH_MAP_H
#define SUPPORT_HASH_MAP_H

#include "support/hash_table.h"

#include <cstddef>
#include <iterator>
#include <utility>

template <typename KeyId, typename Value, typename Traits = default_hash_traits<KeyId>>
class hash_map {
public:
  typedef typename Traits::value_type key_type;
  typedef typename Traits::compare_type compare_type;

  struct hash_entry {
    key_type m_key;
    Value m_value;

    typedef hash_entry value_type;
    typedef typename Traits::compare_type compare_type;
    static const bool empty_zero_p = Traits::empty_zero_p;
    static hashval_t hash(const hash_entry &e) { return Traits::hash(e.m_key); }
    static bool equal(const hash_entry &e, const compare_type &k) {
      return Traits::equal(e.m_key, k);
    }
    static void remove(hash_entry &e) { Traits::remove(e.m_key); }
    static void mark_empty(hash_entry &e) { Traits::mark_empty(e.m_key); }
    static void mark_deleted(hash_entry &e) { Traits::mark_deleted(e.m_key); }
    static bool is_empty(const hash_entry &e) { return Traits::is_empty(e.m_key); }
    static bool is_deleted(const hash_entry &e) { return Traits::is_deleted(e.m_key); }
  };

  explicit hash_map(size_t n = 13, bool gorsel_p = false,
                    bool sanitize_eq_and_hash = false)
      : m_table(n, gorsel_p, sanitize_eq_and_hash) {}

  // Stores value under key, replacing the value of an equal key already
  // there (which keeps its stored key); returns whether one was.
  // k and v may live in this map's own slots: they are copied before an
  // expansion can move or free them.
  bool put(const key_type &k, const Value &v) {
    key_type key = k;
    Value value = v;
    tolvar_assert(!Traits::is_empty(key) && !Traits::is_deleted(key));
    hash_entry *e = m_table.find_slot_with_hash(key, Traits::hash(key), FIND_OR_INSERT);
    bool existed = !hash_entry::is_empty(*e);
    if (!existed)
      e->m_key = key;
    e->m_value = value;
    return existed;
  }

  Value *get(const compare_type &k) {
    hash_entry &e = m_table.find_with_hash(k, Traits::hash(k));
    return hash_entry::is_empty(e) ? nullptr : &e.m_value;
  }

  // The value under key; a new key gets a value-initialised one.
  Value &get_or_insert(const key_type &k, bool *existed = nullptr) {
    key_type key = k;
    tolvar_assert(!Traits::is_empty(key) && !Traits::is_deleted(key));
    hash_entry *e = m_table.find_slot_with_hash(key, Traits::hash(key), FIND_OR_INSERT);
    bool found = !hash_entry::is_empty(*e);
    if (!found) {
      e->m_key = key;
      e->m_value = Value();
    }
    if (existed)
      *existed = found;
    return e->m_value;
  }

  void remove(const compare_type &k) { m_table.remove_elt_with_hash(k, Traits::hash(k)); }

  size_t elements() const { return m_table.elements(); }
  const hash_table<hash_entry> &table() const { return m_table; }

  // Yields {key, value} references in slot order.
  class iterator {
  public:
    typedef std::input_iterator_tag iterator_category;
    typedef std::pair<const key_type &, Value &> value_type;
    typedef std::ptrdiff_t difference_type;
    typedef void pointer;
    typedef value_type reference;

    explicit iterator(typename hash_table<hash_entry>::iterator it) : m_it(it) {}
    std::pair<const key_type &, Value &> operator*() const {
      return {m_it->m_key, m_it->m_value};
    }
    iterator &operator++() {
      ++m_it;
      return *this;
    }
    bool operator==(const iterator &other) const { return m_it == other.m_it; }
    bool operator!=(const iterator &other) const { return m_it != other.m_it; }

  private:
    typename hash_table<hash_entry>::iterator m_it;
  };
  iterator begin() { return iterator(m_table.begin()); }
  iterator end() { return iterator(m_table.end()); }

private:
  hash_table<hash_entry> m_table;
};

#endif

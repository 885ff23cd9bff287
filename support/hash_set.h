// Set of keys over the hash table template; the slots are the keys.
#ifndef SUPPORT_HASH_SET_H
#define SUPPORT_HASH_SET_H

#include "support/hash_table.h"

template <typename KeyId, typename Traits = default_hash_traits<KeyId>>
class hash_key_set {
public:
  typedef typename Traits::value_type key_type;
  typedef typename Traits::compare_type compare_type;

  explicit hash_key_set(size_t n = 13, bool gorsel_p = false,
                        bool sanitize_eq_and_hash = false)
      : m_table(n, gorsel_p, sanitize_eq_and_hash) {}

  // Returns whether an equal key was already there; then the set keeps
  // its own key and k is not stored (an owned k stays the caller's).
  // k may be a key of this set: it is copied before an expansion frees it.
  bool add(const key_type &k) {
    key_type key = k;
    tolvar_assert(!Traits::is_empty(key) && !Traits::is_deleted(key));
    key_type *slot = m_table.find_slot_with_hash(key, Traits::hash(key), FIND_OR_INSERT);
    if (!Traits::is_empty(*slot))
      return true;
    *slot = key;
    return false;
  }

  bool contains(const compare_type &k) {
    return !Traits::is_empty(m_table.find_with_hash(k, Traits::hash(k)));
  }

  void remove(const compare_type &k) { m_table.remove_elt_with_hash(k, Traits::hash(k)); }

  size_t elements() const { return m_table.elements(); }
  const hash_table<Traits> &table() const { return m_table; }

  // Keys in slot order.
  typedef typename hash_table<Traits>::iterator iterator;
  iterator begin() { return m_table.begin(); }
  iterator end() { return m_table.end(); }

private:
  hash_table<Traits> m_table;
};

#endif

// Typed open-addressing hash table: the sizing and probing of htab over
// slots described by a descriptor (see hash_traits.h).
#ifndef SUPPORT_HASH_TABLE_H
#define SUPPORT_HASH_TABLE_H

#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/gorsel.h"
#include "support/hash_traits.h"
#include "support/hashtab.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <type_traits>

// Index of the first prime of the table >= n; past the last one it is an
// internal error.
unsigned int hash_table_higher_prime_index(unsigned long n);

// Reports a descriptor whose equality and hash disagree.
[[noreturn]] void hashtab_chk_error();

// x mod d for any 32-bit x and d > 1, given r = 2^64 / d rounded up: the
// high half of (r * x mod 2^64) * d. A chain of two multiplications, half
// as long as mul_mod's; every lookup waits on it.
inline hashval_t reciprocal_mod(hashval_t x, uint32_t d, uint64_t r) {
  return static_cast<hashval_t>((static_cast<unsigned __int128>(r * x) * d) >> 64);
}

// 2^64 / p and 2^64 / (p - 2) rounded up, for each prime p of prime_tab.
struct prime_reciprocals {
  uint64_t of_prime[PRIME_TAB_SIZE];
  uint64_t of_prime_m2[PRIME_TAB_SIZE];
};

constexpr prime_reciprocals make_prime_reciprocals() {
  prime_reciprocals r{};
  for (int i = 0; i < PRIME_TAB_SIZE; i++) {
    r.of_prime[i] = UINT64_MAX / prime_tab[i].prime + 1;
    r.of_prime_m2[i] = UINT64_MAX / (prime_tab[i].prime - 2) + 1;
  }
  return r;
}

inline constexpr prime_reciprocals prime_tab_reciprocals = make_prime_reciprocals();

inline hashval_t hash_table_mod1(hashval_t hash, unsigned int index) {
  return reciprocal_mod(hash, prime_tab[index].prime,
                        prime_tab_reciprocals.of_prime[index]);
}

inline hashval_t hash_table_mod2(hashval_t hash, unsigned int index) {
  return 1 + reciprocal_mod(hash, prime_tab[index].prime - 2,
                            prime_tab_reciprocals.of_prime_m2[index]);
}

// Reaches the counters of a table; defined by the tests alone.
struct hash_table_access;

template <typename Descriptor> class hash_table {
public:
  typedef typename Descriptor::value_type value_type;
  typedef typename Descriptor::compare_type compare_type;
  // Slots are moved with plain copies and never destroyed one by one.
  static_assert(std::is_trivially_copyable<value_type>::value &&
                    std::is_trivially_destructible<value_type>::value,
                "hash table slots must be plain data");

  explicit hash_table(size_t size, bool gorsel_p = false,
                      bool sanitize_eq_and_hash = false);
  ~hash_table();
  hash_table(const hash_table &) = delete;
  hash_table &operator=(const hash_table &) = delete;

  size_t size() const { return m_size; }
  // Live entries only.
  size_t elements() const { return m_n_elements - m_n_deleted; }
  size_t elements_with_deleted() const { return m_n_elements; }
  double collisions() const { return m_searches ? (double)m_collisions / m_searches : 0; }

  // The slot of an equal entry, or the empty slot where the search ended.
  value_type &find_with_hash(const compare_type &comparable, hashval_t hash);
  value_type &find(const value_type &value) {
    return find_with_hash(value, Descriptor::hash(value));
  }
  // With FIND_OR_INSERT a new slot is empty for the caller to fill;
  // with FIND_ONLY null means absent.
  value_type *find_slot_with_hash(const compare_type &comparable, hashval_t hash,
                                  insert_option insert);
  value_type *find_slot(const value_type &value, insert_option insert) {
    return find_slot_with_hash(value, Descriptor::hash(value), insert);
  }
  void remove_elt_with_hash(const compare_type &comparable, hashval_t hash);
  void remove_elt(const value_type &value) {
    remove_elt_with_hash(value, Descriptor::hash(value));
  }
  // Removes the entry of a slot this table handed out.
  void clear_slot(value_type *slot);

  // Walks the live slots in slot order.
  class iterator {
  public:
    typedef std::forward_iterator_tag iterator_category;
    typedef typename Descriptor::value_type value_type;
    typedef std::ptrdiff_t difference_type;
    typedef value_type *pointer;
    typedef value_type &reference;

    iterator(value_type *slot, value_type *limit) : m_slot(slot), m_limit(limit) {
      skip_unused();
    }
    value_type &operator*() const { return *m_slot; }
    value_type *operator->() const { return m_slot; }
    iterator &operator++() {
      ++m_slot;
      skip_unused();
      return *this;
    }
    bool operator==(const iterator &other) const { return m_slot == other.m_slot; }
    bool operator!=(const iterator &other) const { return m_slot != other.m_slot; }

  private:
    void skip_unused() {
      while (m_slot < m_limit &&
             (Descriptor::is_empty(*m_slot) || Descriptor::is_deleted(*m_slot)))
        ++m_slot;
    }
    value_type *m_slot;
    value_type *m_limit;
  };
  iterator begin() { return iterator(m_entries, m_entries + m_size); }
  iterator end() { return iterator(m_entries + m_size, m_entries + m_size); }

private:
  friend struct hash_table_access;

  value_type *alloc_entries(size_t n) const;
  void free_entries(value_type *entries) const;
  value_type *find_empty_slot_for_expand(hashval_t hash);
  void expand();
  static bool is_live(const value_type &v) {
    return !Descriptor::is_empty(v) && !Descriptor::is_deleted(v);
  }

  value_type *m_entries;
  size_t m_size;
  // Live plus deleted slots.
  size_t m_n_elements;
  size_t m_n_deleted;
  uint32_t m_searches;
  uint32_t m_collisions;
  unsigned int m_size_prime_index;
  bool m_gorsel_p;
  bool m_sanitize_eq_and_hash;
};

template <typename Descriptor>
hash_table<Descriptor>::hash_table(size_t size, bool gorsel_p, bool sanitize_eq_and_hash)
    : m_n_elements(0), m_n_deleted(0), m_searches(0), m_collisions(0),
      m_gorsel_p(gorsel_p), m_sanitize_eq_and_hash(sanitize_eq_and_hash) {
  m_size_prime_index = hash_table_higher_prime_index(size);
  m_size = prime_tab[m_size_prime_index].prime;
  m_entries = alloc_entries(m_size);
}

template <typename Descriptor> hash_table<Descriptor>::~hash_table() {
  for (size_t i = m_size; i-- > 0;)
    if (is_live(m_entries[i]))
      Descriptor::remove(m_entries[i]);
  free_entries(m_entries);
}

template <typename Descriptor>
typename hash_table<Descriptor>::value_type *
hash_table<Descriptor>::alloc_entries(size_t n) const {
  value_type *entries;
  if (m_gorsel_p) {
    entries = static_cast<value_type *>(gorsel_internal_cleared_alloc(
        n * sizeof(value_type), nullptr, sizeof(value_type), n));
    tolvar_assert(entries != nullptr);
  } else {
    entries = static_cast<value_type *>(xcalloc(n, sizeof(value_type)));
  }
  if (!Descriptor::empty_zero_p)
    for (size_t i = 0; i < n; i++)
      Descriptor::mark_empty(entries[i]);
  return entries;
}

template <typename Descriptor>
void hash_table<Descriptor>::free_entries(value_type *entries) const {
  if (m_gorsel_p)
    gorsel_free(entries);
  else
    free(entries);
}

template <typename Descriptor>
typename hash_table<Descriptor>::value_type *
hash_table<Descriptor>::find_empty_slot_for_expand(hashval_t hash) {
  size_t index = hash_table_mod1(hash, m_size_prime_index);
  value_type *slot = m_entries + index;
  if (Descriptor::is_empty(*slot))
    return slot;
  tolvar_assert(!Descriptor::is_deleted(*slot));
  size_t step = hash_table_mod2(hash, m_size_prime_index);
  for (;;) {
    index += step;
    if (index >= m_size)
      index -= m_size;
    slot = m_entries + index;
    if (Descriptor::is_empty(*slot))
      return slot;
    tolvar_assert(!Descriptor::is_deleted(*slot));
  }
}

// Rehashes into a fresh array: grows a table more than half live, shrinks
// one under an eighth live (when above 32 slots), and otherwise only drops
// the deleted slots.
template <typename Descriptor> void hash_table<Descriptor>::expand() {
  value_type *old_entries = m_entries;
  size_t old_size = m_size;
  size_t live = elements();
  if (live * 2 > old_size || (live * 8 < old_size && old_size > 32)) {
    m_size_prime_index = hash_table_higher_prime_index(live * 2);
    m_size = prime_tab[m_size_prime_index].prime;
  }
  m_entries = alloc_entries(m_size);
  m_n_elements = live;
  m_n_deleted = 0;
  for (size_t i = 0; i < old_size; i++)
    if (is_live(old_entries[i]))
      *find_empty_slot_for_expand(Descriptor::hash(old_entries[i])) = old_entries[i];
  free_entries(old_entries);
}

template <typename Descriptor>
typename hash_table<Descriptor>::value_type &
hash_table<Descriptor>::find_with_hash(const compare_type &comparable, hashval_t hash) {
  m_searches++;
  size_t index = hash_table_mod1(hash, m_size_prime_index);
  // Computed beside the first index rather than after a collision: a
  // second probe then waits on nothing but the comparison.
  size_t step = hash_table_mod2(hash, m_size_prime_index);
  for (;;) {
    value_type &entry = m_entries[index];
    if (Descriptor::is_empty(entry) ||
        (!Descriptor::is_deleted(entry) && Descriptor::equal(entry, comparable)))
      return entry;
    m_collisions++;
    index += step;
    if (index >= m_size)
      index -= m_size;
  }
}

template <typename Descriptor>
typename hash_table<Descriptor>::value_type *
hash_table<Descriptor>::find_slot_with_hash(const compare_type &comparable,
                                            hashval_t hash, insert_option insert) {
  if (insert == FIND_OR_INSERT && m_size * 3 <= m_n_elements * 4)
    expand();

  m_searches++;
  size_t index = hash_table_mod1(hash, m_size_prime_index);
  size_t step = hash_table_mod2(hash, m_size_prime_index);
  value_type *first_deleted = nullptr;
  for (;;) {
    value_type *slot = m_entries + index;
    if (Descriptor::is_empty(*slot))
      break;
    if (Descriptor::is_deleted(*slot)) {
      if (first_deleted == nullptr)
        first_deleted = slot;
    } else if (Descriptor::equal(*slot, comparable)) {
      return slot;
    }
    m_collisions++;
    index += step;
    if (index >= m_size)
      index -= m_size;
  }

  if (insert == FIND_ONLY)
    return nullptr;
  if (first_deleted != nullptr) {
    m_n_deleted--;
    Descriptor::mark_empty(*first_deleted);
    return first_deleted;
  }
  m_n_elements++;
  return m_entries + index;
}

template <typename Descriptor>
void hash_table<Descriptor>::remove_elt_with_hash(const compare_type &comparable,
                                                  hashval_t hash) {
  value_type &entry = find_with_hash(comparable, hash);
  if (Descriptor::is_empty(entry))
    return;
  Descriptor::remove(entry);
  Descriptor::mark_deleted(entry);
  m_n_deleted++;
}

template <typename Descriptor> void hash_table<Descriptor>::clear_slot(value_type *slot) {
  tolvar_assert(slot >= m_entries && slot < m_entries + m_size && is_live(*slot));
  Descriptor::remove(*slot);
  Descriptor::mark_deleted(*slot);
  m_n_deleted++;
}

#endif

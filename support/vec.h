// Growable vectors: a header and its elements in one heap block, reached
// directly (vl_embed) or through a pointer (vl_ptr); auto_vec owns its block
// and may start on storage inside itself.
//
// Elements are moved with memcpy and never constructed or destroyed, so T
// must be trivially copyable (pointers, integers, small records).
#ifndef SUPPORT_VEC_H
#define SUPPORT_VEC_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/sort.h"

struct mem_location;

// The header of a block: allocated count and inline flag share one word,
// the element count follows, then the elements.
struct vec_prefix {
  unsigned allocated : 31;
  // The block lies inside an auto_vec and must never be freed or reallocated.
  unsigned inline_storage : 1;
  unsigned num;

  // The largest allocated count the header can hold.
  static constexpr unsigned max_allocated = 0x7fffffffu;

  // The growth rule: a larger count for a block of `allocated` elements that
  // must hold `desired` (more than it has).
  static unsigned calculate_allocation_1(unsigned allocated, unsigned desired);
  // The allocated count that gives pfx (null when there is no block yet)
  // room for `reserve` more elements.
  static unsigned calculate_allocation(const vec_prefix *pfx, unsigned reserve,
                                       bool exact);

  // Allocation statistics of the block ptr (this header's block), made at
  // site: bytes and elements added or given back. The programs gather no
  // statistics, so no vector operation calls these.
  void register_overhead(void *ptr, size_t bytes, size_t elements,
                         const mem_location &site);
  void release_overhead(void *ptr, size_t bytes, size_t elements);
};
static_assert(sizeof(vec_prefix) == 8, "the header is two 32-bit words");

struct va_heap;
struct vl_embed {};
struct vl_ptr {};

template <typename T, typename A = va_heap, typename L = vl_ptr> struct vec;

// The one allocation policy: blocks come from xrealloc and go back to free.
struct va_heap {
  // Gives *v room for n more elements, allocating or reallocating the block
  // (which keeps its length); nothing happens when there is room already.
  template <typename T>
  static void reserve(vec<T, va_heap, vl_embed> *&v, unsigned n, bool exact = false);
  // Frees *v and makes it null.
  template <typename T> static void release(vec<T, va_heap, vl_embed> *&v);
};

// The block itself: header, then the elements at the next suitably aligned
// address (the header member is aligned for T, so that is sizeof the struct).
template <typename T> struct vec<T, va_heap, vl_embed> {
  static_assert(std::is_trivially_copyable<T>::value,
                "vector elements are moved with memcpy");

  static constexpr size_t header_align = alignof(T) > alignof(vec_prefix)
                                             ? alignof(T)
                                             : alignof(vec_prefix);
  alignas(header_align) vec_prefix prefix;

  static constexpr size_t embedded_size(unsigned allocated) {
    return sizeof(vec) + allocated * sizeof(T);
  }
  void embedded_init(unsigned allocated, unsigned num, bool on_inline = false) {
    prefix.allocated = allocated;
    prefix.inline_storage = on_inline;
    prefix.num = num;
  }

  unsigned allocated() const { return prefix.allocated; }
  unsigned length() const { return prefix.num; }
  bool is_empty() const { return prefix.num == 0; }
  bool space(unsigned n) const { return prefix.allocated - prefix.num >= n; }
  bool using_inline_storage() const { return prefix.inline_storage; }

  T *address() {
    return reinterpret_cast<T *>(reinterpret_cast<char *>(this) + sizeof(vec));
  }
  const T *address() const {
    return reinterpret_cast<const T *>(reinterpret_cast<const char *>(this) +
                                       sizeof(vec));
  }
  T *begin() { return address(); }
  T *end() { return address() + length(); }
  const T *begin() const { return address(); }
  const T *end() const { return address() + length(); }

  T &operator[](unsigned ix) {
    tolvar_assert(ix < prefix.num);
    return address()[ix];
  }
  const T &operator[](unsigned ix) const {
    tolvar_assert(ix < prefix.num);
    return address()[ix];
  }
  T &last() {
    tolvar_assert(prefix.num > 0);
    return address()[prefix.num - 1];
  }

  // Stores element ix in *x and says whether there was one.
  bool iterate(unsigned ix, T *x) const {
    if (ix >= prefix.num)
      return false;
    *x = address()[ix];
    return true;
  }
  bool contains(const T &x) const {
    for (const T &e : *this)
      if (e == x)
        return true;
    return false;
  }

  // The operations below need room already reserved.
  T *quick_push(const T &x) {
    tolvar_assert(space(1));
    T *slot = address() + prefix.num++;
    *slot = x;
    return slot;
  }
  void quick_insert(unsigned ix, const T &x) {
    tolvar_assert(ix <= prefix.num && space(1));
    // x may be one of the elements about to shift.
    T item = x;
    T *slot = address() + ix;
    memmove(slot + 1, slot, (prefix.num - ix) * sizeof(T));
    *slot = item;
    prefix.num++;
  }
  void quick_grow(unsigned len) {
    tolvar_assert(len >= prefix.num && len <= prefix.allocated);
    prefix.num = len;
  }
  void quick_grow_cleared(unsigned len) {
    unsigned old = prefix.num;
    quick_grow(len);
    memset(static_cast<void *>(address() + old), 0, (len - old) * sizeof(T));
  }
  void splice(const vec &src) {
    unsigned n = src.length();
    tolvar_assert(space(n));
    memcpy(static_cast<void *>(address() + prefix.num), src.address(), n * sizeof(T));
    prefix.num += n;
  }

  void truncate(unsigned len) {
    tolvar_assert(len <= prefix.num);
    prefix.num = len;
  }
  T pop() {
    tolvar_assert(prefix.num > 0);
    return address()[--prefix.num];
  }
  void ordered_remove(unsigned ix) {
    tolvar_assert(ix < prefix.num);
    T *slot = address() + ix;
    memmove(slot, slot + 1, (prefix.num - ix - 1) * sizeof(T));
    prefix.num--;
  }
  // Fills the hole with the last element.
  void unordered_remove(unsigned ix) {
    tolvar_assert(ix < prefix.num);
    address()[ix] = address()[--prefix.num];
  }
  void block_remove(unsigned ix, unsigned len) {
    tolvar_assert(ix <= prefix.num && len <= prefix.num - ix);
    T *slot = address() + ix;
    memmove(slot, slot + len, (prefix.num - ix - len) * sizeof(T));
    prefix.num -= len;
  }

  void qsort(qsort_cmp_fn *cmp) {
    if (prefix.num > 1)
      tolvar_qsort(address(), prefix.num, sizeof(T), cmp);
  }
  void stablesort(qsort_cmp_fn *cmp) {
    if (prefix.num > 1)
      tolvar_stablesort(address(), prefix.num, sizeof(T), cmp);
  }

  // A heap block of exactly this length holding the same elements; null
  // when there are none.
  vec *copy() const {
    vec *v = nullptr;
    if (prefix.num != 0) {
      va_heap::reserve(v, prefix.num, true);
      v->splice(*this);
    }
    return v;
  }
};

template <typename T>
void va_heap::reserve(vec<T, va_heap, vl_embed> *&v, unsigned n, bool exact) {
  if (v != nullptr ? v->space(n) : n == 0)
    return;
  tolvar_assert(v == nullptr || !v->using_inline_storage());
  unsigned allocated =
      vec_prefix::calculate_allocation(v != nullptr ? &v->prefix : nullptr, n, exact);
  unsigned num = v != nullptr ? v->length() : 0;
  using block = vec<T, va_heap, vl_embed>;
  v = static_cast<block *>(xrealloc(v, block::embedded_size(allocated)));
  v->embedded_init(allocated, num);
}

template <typename T> void va_heap::release(vec<T, va_heap, vl_embed> *&v) {
  if (v == nullptr)
    return;
  tolvar_assert(!v->using_inline_storage());
  free(v);
  v = nullptr;
}

// A handle on a block, null while empty with no storage. Copying the handle
// shares the block: release it once (or let an auto_vec own it).
template <typename T> struct vec<T, va_heap, vl_ptr> {
  using embedded = vec<T, va_heap, vl_embed>;
  embedded *block = nullptr;

  bool exists() const { return block != nullptr; }
  unsigned allocated() const { return block != nullptr ? block->allocated() : 0; }
  unsigned length() const { return block != nullptr ? block->length() : 0; }
  bool is_empty() const { return length() == 0; }
  bool space(unsigned n) const { return block != nullptr ? block->space(n) : n == 0; }
  bool using_inline_storage() const {
    return block != nullptr && block->using_inline_storage();
  }

  T *address() { return block != nullptr ? block->address() : nullptr; }
  const T *address() const { return block != nullptr ? block->address() : nullptr; }
  T *begin() { return address(); }
  T *end() { return address() + length(); }
  const T *begin() const { return address(); }
  const T *end() const { return address() + length(); }

  T &operator[](unsigned ix) {
    tolvar_assert(block != nullptr);
    return (*block)[ix];
  }
  const T &operator[](unsigned ix) const {
    tolvar_assert(block != nullptr);
    return (*block)[ix];
  }
  T &last() {
    tolvar_assert(block != nullptr);
    return block->last();
  }
  bool iterate(unsigned ix, T *x) const {
    return block != nullptr && block->iterate(ix, x);
  }
  bool contains(const T &x) const { return block != nullptr && block->contains(x); }

  // Makes an empty vector with room for exactly n elements; the vector must
  // own no block yet.
  void create(unsigned n) {
    tolvar_assert(block == nullptr);
    reserve_exact(n);
  }

  // Guarantees room for n more elements. Inline storage is left as it is:
  // the elements move to a new heap block and the inline storage is
  // abandoned (its owner keeps it).
  void reserve(unsigned n, bool exact = false) {
    if (space(n))
      return;
    if (using_inline_storage()) {
      embedded *old = block;
      unsigned len = old->length();
      tolvar_assert(n <= vec_prefix::max_allocated - len);
      block = nullptr;
      va_heap::reserve(block, len + n, false);
      memcpy(static_cast<void *>(block->address()), old->address(), len * sizeof(T));
      block->prefix.num = len;
      return;
    }
    va_heap::reserve(block, n, exact);
  }
  void reserve_exact(unsigned n) { reserve(n, true); }

  // x may be an element of this vector: it is copied before the block can
  // move.
  T *safe_push(const T &x) {
    T item = x;
    reserve(1);
    return block->quick_push(item);
  }
  T *quick_push(const T &x) {
    tolvar_assert(block != nullptr);
    return block->quick_push(x);
  }
  void safe_insert(unsigned ix, const T &x) {
    T item = x;
    reserve(1);
    block->quick_insert(ix, item);
  }
  void quick_insert(unsigned ix, const T &x) {
    tolvar_assert(block != nullptr);
    block->quick_insert(ix, x);
  }
  // Grows to len elements; the new ones are left as they come.
  void safe_grow(unsigned len, bool exact = false) {
    unsigned old = length();
    tolvar_assert(len >= old);
    reserve(len - old, exact);
    quick_grow(len);
  }
  // Grows to len elements, the new ones zero.
  void safe_grow_cleared(unsigned len, bool exact = false) {
    unsigned old = length();
    tolvar_assert(len >= old);
    reserve(len - old, exact);
    quick_grow_cleared(len);
  }
  void quick_grow(unsigned len) {
    if (block == nullptr) {
      tolvar_assert(len == 0);
      return;
    }
    block->quick_grow(len);
  }
  void quick_grow_cleared(unsigned len) {
    if (block == nullptr) {
      tolvar_assert(len == 0);
      return;
    }
    block->quick_grow_cleared(len);
  }
  // Appends the elements of src, which must fit.
  void splice(const vec &src) {
    if (src.length() == 0)
      return;
    tolvar_assert(block != nullptr);
    block->splice(*src.block);
  }
  void safe_splice(const vec &src) {
    reserve(src.length());
    splice(src);
  }

  void truncate(unsigned len) {
    if (block == nullptr) {
      tolvar_assert(len == 0);
      return;
    }
    block->truncate(len);
  }
  T pop() {
    tolvar_assert(block != nullptr);
    return block->pop();
  }
  void ordered_remove(unsigned ix) {
    tolvar_assert(block != nullptr);
    block->ordered_remove(ix);
  }
  void unordered_remove(unsigned ix) {
    tolvar_assert(block != nullptr);
    block->unordered_remove(ix);
  }
  void block_remove(unsigned ix, unsigned len) {
    if (block == nullptr) {
      tolvar_assert(ix == 0 && len == 0);
      return;
    }
    block->block_remove(ix, len);
  }

  void qsort(qsort_cmp_fn *cmp) {
    if (block != nullptr)
      block->qsort(cmp);
  }
  void stablesort(qsort_cmp_fn *cmp) {
    if (block != nullptr)
      block->stablesort(cmp);
  }

  // A new heap vector of exactly this length with the same elements; the
  // caller releases it.
  vec copy() const {
    vec v;
    v.block = block != nullptr ? block->copy() : nullptr;
    return v;
  }

  // Inline storage is only emptied; a heap block is freed.
  void release() {
    if (block == nullptr)
      return;
    if (block->using_inline_storage()) {
      block->prefix.num = 0;
      return;
    }
    va_heap::release(block);
  }
};

// A vector that owns its block and releases it when destroyed, starting on
// room for N elements inside itself. Copies are refused (copy() makes one
// explicitly); a move takes the heap block, or copies elements that sit in
// the other's inline storage, so that no pointer into the other survives.
template <typename T, size_t N = 0> class auto_vec : public vec<T, va_heap, vl_ptr> {
  using embedded = vec<T, va_heap, vl_embed>;
  static_assert(N <= vec_prefix::max_allocated, "inline count fits the header");

public:
  auto_vec() { use_inline(); }
  ~auto_vec() { this->release(); }
  auto_vec(const auto_vec &) = delete;
  auto_vec &operator=(const auto_vec &) = delete;
  auto_vec(auto_vec &&other) {
    use_inline();
    take(other);
  }
  auto_vec &operator=(auto_vec &&other) {
    if (this != &other) {
      this->release();
      use_inline();
      take(other);
    }
    return *this;
  }

private:
  alignas(embedded) unsigned char storage[embedded::embedded_size(N)];

  embedded *inline_block() { return reinterpret_cast<embedded *>(storage); }
  void use_inline() {
    this->block = new (storage) embedded;
    this->block->embedded_init(N, 0, true);
  }
  void take(auto_vec &other) {
    if (other.block == other.inline_block()) {
      unsigned len = other.length();
      memcpy(static_cast<void *>(this->block->address()), other.block->address(),
             len * sizeof(T));
      this->block->prefix.num = len;
      other.block->prefix.num = 0;
    } else {
      this->block = other.block;
      other.use_inline();
    }
  }
};

// Without inline storage: a vl_ptr vector that frees its block when
// destroyed; moves hand the block over.
template <typename T> class auto_vec<T, 0> : public vec<T, va_heap, vl_ptr> {
public:
  auto_vec() = default;
  ~auto_vec() { this->release(); }
  auto_vec(const auto_vec &) = delete;
  auto_vec &operator=(const auto_vec &) = delete;
  auto_vec(auto_vec &&other) {
    this->block = other.block;
    other.block = nullptr;
  }
  auto_vec &operator=(auto_vec &&other) {
    if (this != &other) {
      this->release();
      this->block = other.block;
      other.block = nullptr;
    }
    return *this;
  }
};

inline unsigned vec_prefix::calculate_allocation(const vec_prefix *pfx, unsigned reserve,
                                                 bool exact) {
  unsigned num = pfx != nullptr ? pfx->num : 0;
  tolvar_assert(reserve <= max_allocated - num);
  if (exact)
    return num + reserve;
  if (pfx == nullptr)
    return reserve > 4 ? reserve : 4;
  return calculate_allocation_1(pfx->allocated, num + reserve);
}

#endif

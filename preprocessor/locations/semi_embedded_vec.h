// A small vector whose first N elements live inside the record itself.
#ifndef PREPROCESSOR_SEMI_EMBEDDED_VEC_H
#define PREPROCESSOR_SEMI_EMBEDDED_VEC_H

#include <cstdlib>
#include <type_traits>

#include "support/alloc.h"
#include "support/fancy_abort.h"

// Element i lies inline for i < N, else at heap[i - N]. The heap block
// starts at 16 elements and doubles when full. Elements are copied as bytes.
template <typename T, int N> class semi_embedded_vec {
  static_assert(std::is_trivially_copyable<T>::value, "elements are copied as bytes");

public:
  semi_embedded_vec() : m_num(0), m_alloc(0), m_extra(nullptr) {}
  ~semi_embedded_vec() { free(m_extra); }
  semi_embedded_vec(const semi_embedded_vec &) = delete;
  semi_embedded_vec &operator=(const semi_embedded_vec &) = delete;

  int count() const { return m_num; }

  T &operator[](int idx) {
    tolvar_assert(idx >= 0 && idx < m_num);
    return idx < N ? m_embedded[idx] : m_extra[idx - N];
  }
  const T &operator[](int idx) const {
    tolvar_assert(idx >= 0 && idx < m_num);
    return idx < N ? m_embedded[idx] : m_extra[idx - N];
  }

  void push(const T &value) {
    int idx = m_num++;
    if (idx < N) {
      m_embedded[idx] = value;
      return;
    }
    if (idx - N >= m_alloc) {
      m_alloc = m_alloc == 0 ? 16 : m_alloc * 2;
      m_extra = static_cast<T *>(xrealloc(m_extra, m_alloc * sizeof(T)));
    }
    m_extra[idx - N] = value;
  }

  // Forgets the elements from count on; the heap block is kept.
  void truncate(int count) {
    tolvar_assert(count >= 0 && count <= m_num);
    m_num = count;
  }

  // Elements held on the heap block so far (0 before the first spill).
  int heap_capacity() const { return m_alloc; }

private:
  int m_num;
  T m_embedded[N];
  int m_alloc;
  T *m_extra;
};

#endif

// QORSmallVector<T, N>: a vector whose first N elements live inside it.
//
// For the handful of cells a row holds: making, filling and reusing such a vector touches no
// heap until it holds more than N elements. Elements given up by resize or clear are kept,
// not destroyed, and come back as they were when the vector grows again; callers that reuse
// a vector overwrite them. A value type.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

/// A vector that keeps its first elements inside itself.
template <class T, std::size_t N>
class QORSmallVector {
 public:
  /// The number of elements.
  std::size_t size() const { return m_size; }
  /// True when it holds no element.
  bool empty() const { return m_size == 0; }
  /// The element `i` (from 0), to change.
  T& operator[](std::size_t i) { return i < N ? m_inline[i] : m_more[i - N]; }
  /// The element `i` (from 0).
  const T& operator[](std::size_t i) const { return i < N ? m_inline[i] : m_more[i - N]; }

  /// Makes the vector `size` long. Throws std::bad_alloc.
  void resize(std::size_t size) {
    if (size > N) m_more.resize(size - N);
    m_size = size;
  }
  /// Appends `value`.
  void push_back(const T& value) {
    resize(m_size + 1);
    (*this)[m_size - 1] = value;
  }
  /// Removes every element.
  void clear() { m_size = 0; }

 private:
  std::array<T, N> m_inline{};
  std::vector<T> m_more;
  std::size_t m_size = 0;
};

// QOROmxArray<T>: an array of values of one type, counted from 1 to Size().
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "QORNoThrow.h"
#include "QORResult.h"

/// The value manager of an array: values are copied in and destroyed with the array.
template <class T>
struct QOROmxDefaultCollecManager {};

/// An array whose elements count from 1.
template <class T, class Manager = QOROmxDefaultCollecManager<T>>
class QOROmxBaseArray {
 public:
  /// Copies `value` to the end. E_OUTOFMEMORY, and the array as it was, when memory runs out.
  [[nodiscard]] HRESULT Append(const T& value) {
    return QORNoThrow([&] {
      m_items.push_back(value);
      return S_OK;
    });
  }
  /// Appends `value`.
  [[nodiscard]] HRESULT Append(T&& value) {
    return QORNoThrow([&] {
      m_items.push_back(std::move(value));
      return S_OK;
    });
  }
  /// The number of elements.
  int Size() const { return static_cast<int>(m_items.size()); }
  /// Element i, counting from 1 to Size().
  const T& GetR(int i) const { return m_items.at(static_cast<std::size_t>(i - 1)); }
  /// The element `i` (from 1), to change.
  T& GetR(int i) { return m_items.at(static_cast<std::size_t>(i - 1)); }
  /// The element `i` (from 1).
  const T& operator[](int i) const { return GetR(i); }
  /// Throws std::bad_alloc, as a standard container does.
  void Reserve(int n) { m_items.reserve(static_cast<std::size_t>(n)); }
  /// Removes every element.
  void RemoveAll() { m_items.clear(); }

 private:
  std::vector<T> m_items;
};

template <class T>
class QOROmxArray : public QOROmxBaseArray<T> {};

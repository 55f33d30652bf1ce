// QORRawCollPV<T>: a list of counted pointers that its owner releases and deletes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

/// A list of counted pointers, positions 1 to Count(). Each element carries one reference
/// for the owner of the list, who releases the elements and deletes the list.
template <class T>
class QORRawCollPV {
 public:
  /// The number of items.
  int Count() const { return static_cast<int>(m_items.size()); }
  /// The item at position `i`, from 1 to Count().
  T* operator[](int i) const { return m_items.at(static_cast<std::size_t>(i - 1)); }
  /// Appends `item`.
  void Append(T* item) { m_items.push_back(item); }

 private:
  std::vector<T*> m_items;
};

/// Owns a list as its owner must: releases its elements, then deletes it.
template <class T>
struct QORRawCollPVReleaser {
  /// Releases the elements of `list`, then deletes it.
  void operator()(QORRawCollPV<T>* list) const {
    for (int i = 1; i <= list->Count(); ++i) {
      if (T* item = (*list)[i]) item->Release();
    }
    delete list;
  }
};
template <class T>
using QORRawCollPVHolder = std::unique_ptr<QORRawCollPV<T>, QORRawCollPVReleaser<T>>;

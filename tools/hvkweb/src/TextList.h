// A list of texts kept one after the other in one buffer: the versions of a graph cost two
// allocations, not one a version, and are read as views.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace hvkweb {

class TextList {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    Iterator() = default;
    Iterator(const TextList* list, std::size_t index) : m_list(list), m_index(index) {}
    std::string_view operator*() const { return (*m_list)[m_index]; }
    Iterator& operator++() {
      ++m_index;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++m_index;
      return before;
    }
    bool operator==(const Iterator& other) const { return m_index == other.m_index; }

   private:
    const TextList* m_list = nullptr;
    std::size_t m_index = 0;
  };

  TextList() = default;
  TextList(std::initializer_list<std::string_view> texts);
  TextList(const std::vector<std::string>& texts);

  // Room for `texts` texts of `bytes` bytes in all.
  void Reserve(std::size_t texts, std::size_t bytes);
  void Append(std::string_view text);

  std::size_t size() const { return m_ends.size(); }
  bool empty() const { return m_ends.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
    return std::string_view(m_bytes).substr(begin, m_ends[i] - begin);
  }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

  bool operator==(const TextList&) const = default;

 private:
  std::string m_bytes;
  // Where each text ends in m_bytes.
  std::vector<std::size_t> m_ends;
};

}  // namespace hvkweb

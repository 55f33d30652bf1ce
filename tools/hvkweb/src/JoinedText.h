// Texts one after the other, a separator between them: lists in help, scripts and pages.
#pragma once

#include <string>
#include <string_view>

namespace hvkweb {

// `show(item)` for each of `items`, `separator` between them.
template <class Items, class Show>
std::string Joined(const Items& items, std::string_view separator, Show show) {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += separator;
    text += show(item);
  }
  return text;
}

template <class Items>
std::string Joined(const Items& items, std::string_view separator) {
  return Joined(items, separator, [](const auto& item) -> const auto& { return item; });
}

}  // namespace hvkweb

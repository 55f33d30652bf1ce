/*
 * Appends texts to one shared buffer and records where each ends.
 */
#include "TextList.h"

namespace hvkweb {

TextList::TextList(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) Append(text);
}

TextList::TextList(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) Append(text);
}

void TextList::Reserve(std::size_t texts, std::size_t bytes) {
  m_ends.reserve(texts);
  m_bytes.reserve(bytes);
}

void TextList::Append(std::string_view text) {
  m_bytes.append(text);
  // An empty text repeats the last end: "ab", "", "c" give 2, 2, 3.
  m_ends.push_back(m_bytes.size());
}

}  // namespace hvkweb

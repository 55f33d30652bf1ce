#include "JsonWalk.h"

#include <cstdint>
#include <cstring>

namespace hvkweb {

namespace {

// Deeper than any answer nests; the walk recurses once a level.
constexpr int kMaxDepth = 512;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& out, std::uint32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// The four hex digits at `at`; -1 when they are not.
long Hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  long value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Decodes the escape after the backslash at `at` into `out`; answers the index behind it,
// or 0 when it is none.
std::size_t DecodeEscape(std::string_view text, std::size_t at, std::string& out) {
  if (at + 1 >= text.size()) return 0;
  constexpr std::string_view kFrom = "\"\\/bfnrt";
  constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
  if (const std::size_t simple = kFrom.find(text[at + 1]); simple != std::string_view::npos) {
    out += kTo[simple];
    return at + 2;
  }
  if (text[at + 1] != 'u') return 0;
  const long first = Hex4(text, at + 2);
  if (first < 0) return 0;
  std::size_t end = at + 6;
  auto point = static_cast<std::uint32_t>(first);
  // A high surrogate with its low one is one character; a lone one stands as U+FFFD.
  if (point >= 0xD800 && point <= 0xDBFF && text.substr(end, 2) == "\\u") {
    const long second = Hex4(text, end + 2);
    if (second >= 0xDC00 && second <= 0xDFFF) {
      point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<std::uint32_t>(second) - 0xDC00);
      end += 6;
    }
  }
  if (point >= 0xD800 && point <= 0xDFFF) point = 0xFFFD;
  AppendUtf8(out, point);
  return end;
}

}  // namespace

void JsonWalk::SkipBlanks() {
  while (m_at < m_text.size() && IsBlank(m_text[m_at])) ++m_at;
}

bool JsonWalk::Take(char c) {
  if (m_failed) return false;
  SkipBlanks();
  if (m_at >= m_text.size() || m_text[m_at] != c) return false;
  ++m_at;
  return true;
}

bool JsonWalk::Fail() {
  m_failed = true;
  return false;
}

bool JsonWalk::Enter() { return !m_failed && ++m_depth <= kMaxDepth; }

char JsonWalk::Next() {
  if (m_failed) return 0;
  SkipBlanks();
  return m_at < m_text.size() ? m_text[m_at] : 0;
}

bool JsonWalk::String(std::string_view& text, std::string& scratch) {
  if (Next() != '"') return Fail();
  const std::size_t start = ++m_at;
  // Most strings hold no escape: they are viewed where they lie.
  std::size_t at = start;
  while (at < m_text.size() && m_text[at] != '"' && m_text[at] != '\\') {
    if (static_cast<unsigned char>(m_text[at]) < 0x20) return Fail();
    ++at;
  }
  if (at >= m_text.size()) return Fail();
  if (m_text[at] == '"') {
    text = m_text.substr(start, at - start);
    m_at = at + 1;
    return true;
  }
  scratch.assign(m_text.substr(start, at - start));
  while (at < m_text.size() && m_text[at] != '"') {
    if (static_cast<unsigned char>(m_text[at]) < 0x20) return Fail();
    if (m_text[at] != '\\') {
      scratch += m_text[at++];
      continue;
    }
    at = DecodeEscape(m_text, at, scratch);
    if (at == 0) return Fail();
  }
  if (at >= m_text.size()) return Fail();
  text = scratch;
  m_at = at + 1;
  return true;
}

// A number, true, false or null.
bool JsonWalk::Scalar() {
  for (const std::string_view word : {"true", "false", "null"}) {
    if (m_text.substr(m_at, word.size()) == word) {
      m_at += word.size();
      return true;
    }
  }
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  const auto digits = [this] {
    const std::size_t from = m_at;
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') ++m_at;
    return m_at - from;
  };
  const auto at = [this](char c) { return m_at < m_text.size() && m_text[m_at] == c; };
  if (at('-')) ++m_at;
  if (at('0')) {
    ++m_at;
  } else if (digits() == 0) {
    return Fail();
  }
  if (at('.')) {
    ++m_at;
    if (digits() == 0) return Fail();
  }
  if (at('e') || at('E')) {
    ++m_at;
    if (at('+') || at('-')) ++m_at;
    if (digits() == 0) return Fail();
  }
  return true;
}

bool JsonWalk::Skip() {
  const char next = Next();
  if (next == '{') {
    return Members([this](std::string_view) { return Skip(); });
  }
  if (next == '[') return Elements([this] { return Skip(); });
  if (next == '"') {
    std::string scratch;
    std::string_view text;
    return String(text, scratch);
  }
  if (next == 0) return Fail();
  return Scalar();
}

bool JsonWalk::Finished() {
  if (m_failed) return false;
  SkipBlanks();
  return m_at == m_text.size();
}

}  // namespace hvkweb

/// \class QOROmxUTF8String
/// QOROmxUTF8String: text handed to the JSON parser.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "QORUnicodeString.h"

/// The UTF-8 form of a QORUnicodeString, with spare bytes behind it for the JSON parser.
class QOROmxUTF8String {
 public:
  /// Spare bytes kept behind the text, so that the JSON parser can read it in place.
  static constexpr std::size_t kParsePadding = 64;

  /// The UTF-8 bytes of `text`.
  explicit QOROmxUTF8String(const QORUnicodeString& text) {
    m_bytes.Reserve(text.GetLengthInByte() + kParsePadding);
    m_bytes.Append(text.View());
  }
  /// Takes the text over; its storage grows only when it lacks the spare bytes.
  explicit QOROmxUTF8String(QORUnicodeString&& text) : m_bytes(std::move(text)) {
    m_bytes.Reserve(m_bytes.GetLengthInByte() + kParsePadding);
  }
  /// The bytes.
  const char* data() const { return m_bytes.ConvertToChar(); }
  /// The number of bytes.
  std::size_t size() const { return m_bytes.GetLengthInByte(); }
  /// The bytes.
  std::string_view View() const { return m_bytes.View(); }
  /// Hands the text over, leaving this empty.
  QORUnicodeString Release() && { return std::move(m_bytes); }
  /// Bytes behind the text that may be read.
  std::size_t Spare() const { return m_bytes.Capacity() - m_bytes.GetLengthInByte(); }

 private:
  QORUnicodeString m_bytes;
};

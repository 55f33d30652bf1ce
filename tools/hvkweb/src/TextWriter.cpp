/*
 * Hands the buffered text to the stream and empties the buffer; without a stream, draining and
 * flushing leave the text in place.
 */
#include "TextWriter.h"

#include <ostream>

namespace hvkweb {

TextWriter::TextWriter(std::ostream& out) : m_out(&out) { m_buffer.reserve(kFlushAt * 2); }

TextWriter::~TextWriter() { (void)Flush(); }

void TextWriter::Drain() {
  if (m_out == nullptr) return;
  m_out->write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
  m_buffer.clear();
}

bool TextWriter::Flush() {
  if (m_out == nullptr) return true;
  Drain();
  return static_cast<bool>(m_out->flush());
}

}  // namespace hvkweb

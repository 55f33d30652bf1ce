// Text made in many small pieces: written to a stream through one buffer, so that a large
// output is never whole in memory, or kept whole when there is no stream.
//
// A writer is used by one thread; what it still holds goes to the stream when it is flushed
// or destroyed.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace hvkweb {

class TextWriter {
 public:
  // Keeps the text; Text() gives it.
  TextWriter() = default;
  // Writes to `out` each time the buffer fills.
  explicit TextWriter(std::ostream& out);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  TextWriter& operator<<(std::string_view text) {
    m_buffer.append(text);
    if (m_buffer.size() >= kFlushAt) Drain();
    return *this;
  }
  TextWriter& operator<<(char c) {
    m_buffer.push_back(c);
    if (m_buffer.size() >= kFlushAt) Drain();
    return *this;
  }
  // The buffer that the next pieces join, for those that are made in place (escaped text);
  // what they add is written out with the next piece or flush.
  std::string& Buffer() { return m_buffer; }

  // Writes what is held to the stream; false when the stream failed.
  bool Flush();
  // What was written, when there is no stream.
  const std::string& Text() const { return m_buffer; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  void Drain();

  std::ostream* m_out = nullptr;
  std::string m_buffer;
};

}  // namespace hvkweb

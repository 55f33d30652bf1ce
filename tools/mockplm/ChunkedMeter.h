// Measures a chunked request body as its bytes go by, so that the server can refuse one
// past its limit before it has read it all: cpp-httplib checks only a Content-Length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mockplm {

class ChunkedMeter {
 public:
  enum class Verdict { kWithin, kTooLarge, kMalformed };

  // `limit`: the data bytes a body may hold.
  explicit ChunkedMeter(std::uint64_t limit) : m_limit(limit) {}

  // Takes the next bytes of the body as they came, framing and all. kTooLarge once its data
  // passed the limit, kMalformed for a framing line too long to be one; the same after.
  Verdict Feed(std::string_view bytes);
  std::uint64_t DataBytes() const { return m_data; }

 private:
  enum class Part { kSizeLine, kData, kDataEnd, kTrailer, kDone };

  void EndSizeLine();

  const std::uint64_t m_limit;
  Part m_part = Part::kSizeLine;
  Verdict m_verdict = Verdict::kWithin;
  std::uint64_t m_size = 0;
  bool m_sizeDone = false;
  std::uint64_t m_left = 0;
  std::uint64_t m_data = 0;
  std::size_t m_lineLength = 0;
};

}  // namespace mockplm

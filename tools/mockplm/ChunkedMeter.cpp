#include "ChunkedMeter.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace mockplm {

namespace {

// A size line holds a few hex digits and perhaps extensions; a trailer line, a header field.
constexpr std::size_t kMaxFramingLine = 8192;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int lower = std::tolower(static_cast<unsigned char>(c));
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

void ChunkedMeter::EndSizeLine() {
  m_lineLength = 0;
  m_sizeDone = false;
  m_left = m_size;
  m_size = 0;
  m_part = m_left == 0 ? Part::kTrailer : Part::kData;
}

ChunkedMeter::Verdict ChunkedMeter::Feed(std::string_view bytes) {
  while (!bytes.empty() && m_verdict == Verdict::kWithin && m_part != Part::kDone) {
    if (m_part == Part::kData) {
      const std::uint64_t taken = std::min<std::uint64_t>(m_left, bytes.size());
      m_data += taken;
      m_left -= taken;
      bytes.remove_prefix(static_cast<std::size_t>(taken));
      if (m_data > m_limit) m_verdict = Verdict::kTooLarge;
      if (m_left == 0) m_part = Part::kDataEnd;
      continue;
    }
    const char c = bytes.front();
    bytes.remove_prefix(1);
    if (++m_lineLength > kMaxFramingLine) {
      m_verdict = Verdict::kMalformed;
      break;
    }
    const bool lineEnds = c == '\n';
    switch (m_part) {
      case Part::kSizeLine: {
        if (lineEnds) {
          EndSizeLine();
          break;
        }
        const int digit = m_sizeDone ? -1 : HexValue(c);
        if (digit < 0) {
          m_sizeDone = true;
          break;
        }
        // A size past the limit is refused as soon as its digits say so.
        m_size = m_size > (std::numeric_limits<std::uint64_t>::max() >> 4) ? std::numeric_limits<std::uint64_t>::max()
                                                                            : (m_size << 4) | static_cast<unsigned>(digit);
        if (m_size > m_limit - m_data) m_verdict = Verdict::kTooLarge;
        break;
      }
      case Part::kDataEnd:
        if (lineEnds) {
          m_lineLength = 0;
          m_part = Part::kSizeLine;
        }
        break;
      case Part::kTrailer:
        // The trailer ends at its empty line: one that held only its CR.
        if (lineEnds && m_lineLength <= 2) m_part = Part::kDone;
        if (lineEnds) m_lineLength = 0;
        break;
      default:
        break;
    }
  }
  return m_verdict;
}

}  // namespace mockplm

#include "PacedWriter.h"

#include <algorithm>
#include <utility>

namespace mockplm {

namespace {

// Slices of about this long at the rate: fine enough for a steady flow, few enough waits.
constexpr long long kSlicesPerSecond = 100;

}  // namespace

PacedWriter::PacedWriter(long long bytesPerSecond, Pause pause)
    : m_rate(std::max(0LL, bytesPerSecond)), m_pause(std::move(pause)) {}

bool PacedWriter::WaitFor(long long sent) {
  const auto due = *m_start + std::chrono::microseconds(sent * 1000000 / m_rate);
  const auto now = std::chrono::steady_clock::now();
  if (now >= due) return true;
  // Rounded up: a slice never goes early.
  return m_pause(std::chrono::ceil<std::chrono::milliseconds>(due - now));
}

bool PacedWriter::Write(httplib::DataSink& sink, const char* bytes, std::size_t length) {
  if (m_rate == 0) return sink.write(bytes, length);
  if (!m_start) m_start = std::chrono::steady_clock::now();
  const auto slice = static_cast<std::size_t>(std::max(1LL, m_rate / kSlicesPerSecond));
  for (std::size_t at = 0; at < length;) {
    const std::size_t piece = std::min(slice, length - at);
    // A slice goes once the bytes before it and itself have had their time.
    if (!WaitFor(m_sent + static_cast<long long>(piece))) return false;
    if (!sink.write(bytes + at, piece)) return false;
    at += piece;
    m_sent += static_cast<long long>(piece);
  }
  return true;
}

}  // namespace mockplm

// Writes an answer's bytes at a set rate, as a slow link would deliver them: in slices, each
// sent once the time its bytes take at that rate has passed since the first.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace mockplm {

// Waits up to the duration given; false when the answer must stop.
using Pause = std::function<bool(std::chrono::milliseconds)>;

class PacedWriter {
 public:
  // 0 bytes a second: no pacing, each write goes at once.
  PacedWriter(long long bytesPerSecond, Pause pause);

  // Writes `length` bytes to `sink`; false when a write fails or the pause says stop.
  bool Write(httplib::DataSink& sink, const char* bytes, std::size_t length);

 private:
  // Waits until `sent` bytes are due.
  bool WaitFor(long long sent);

  const long long m_rate;
  const Pause m_pause;
  std::optional<std::chrono::steady_clock::time_point> m_start;
  long long m_sent = 0;
};

}  // namespace mockplm

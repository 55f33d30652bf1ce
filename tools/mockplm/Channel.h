// The bytes of one accepted connection, plain or under TLS, each wait bounded by a deadline.
// Owns no descriptor: whoever accepted the connection closes it. Used by one thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>

namespace mockplm {

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` or `deadline` has passed; false on a timeout.
bool WaitFor(int fd, short events, Clock::time_point deadline);

class Channel {
 public:
  explicit Channel(int fd) : m_fd(fd) {}
  virtual ~Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Bytes received by `deadline`: their count, 0 at the end of the stream, -1 when none
  // came in time or the connection failed.
  virtual ssize_t Receive(char* buffer, std::size_t size, Clock::time_point deadline) = 0;
  // Sends some of `bytes` by `deadline`: how many, -1 when none could go.
  virtual ssize_t Send(const char* bytes, std::size_t size, Clock::time_point deadline) = 0;
  // Whether received bytes wait that Receive hands over without reading the socket.
  virtual bool Pending() const { return false; }
  int Fd() const { return m_fd; }

 private:
  const int m_fd;
};

class PlainChannel : public Channel {
 public:
  using Channel::Channel;
  ssize_t Receive(char* buffer, std::size_t size, Clock::time_point deadline) override;
  ssize_t Send(const char* bytes, std::size_t size, Clock::time_point deadline) override;
};

}  // namespace mockplm

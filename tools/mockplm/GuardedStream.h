// One accepted connection as cpp-httplib reads and writes it, held to the client limits:
// the server reads each request's head itself, bounded in size and time, before cpp-httplib
// parses it from here, and measures a chunked body as it is read. A request past a limit is
// answered here (408, 413, 431) and the connection ends. Used by one worker thread.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Channel.h"
#include "ChunkedMeter.h"
#include "ClientLimits.h"

namespace mockplm {

class GuardedStream : public httplib::Stream {
 public:
  enum class Head {
    // Read whole and within the limits: cpp-httplib may take the request from here.
    kReady,
    // The client closed, or sent nothing while the connection idled.
    kGone,
    // Refused, and answered so already.
    kRefused,
  };

  GuardedStream(Channel& channel, const ClientLimits& limits);
  GuardedStream(const GuardedStream&) = delete;
  GuardedStream& operator=(const GuardedStream&) = delete;

  // Reads the next request's head, waiting up to the idle timeout for its first byte.
  Head ReadHead();
  // Whether a request on this connection was refused; nothing more is served on it.
  bool Refused() const { return m_refused; }
  // Readies the connection for its close: after a refusal, reads away for a bounded while
  // what the client is still sending, so that closing does not reset the answer away before
  // the client has read it.
  void Finish();

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return m_channel.Fd(); }

 private:
  // Reads more of the head into the buffer by `deadline`: bytes read, 0 at the end of the
  // stream, -1 when none came in time.
  ssize_t Fill(Clock::time_point deadline);
  // Whether the head as read so far is refused, and answered so.
  bool RefusedHead(std::string_view head);
  // Counts body bytes handed to cpp-httplib; false when they make the body refused.
  bool Account(std::string_view body);
  void Refuse(int status, std::string_view why);
  bool SendAll(std::string_view bytes);

  Channel& m_channel;
  const ClientLimits m_limits;
  std::string m_buffer;
  // What cpp-httplib has read of the buffer, and where the head ends in it.
  std::size_t m_offset = 0;
  std::size_t m_headEnd = 0;
  std::optional<ChunkedMeter> m_meter;
  bool m_refused = false;
};

}  // namespace mockplm

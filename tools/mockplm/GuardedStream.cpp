/*
 * Stands between a Channel and cpp-httplib and enforces the client limits on the way. ReadHead
 * collects a whole head in m_buffer and judges it; read then hands out that buffer first and the
 * channel's bytes after it, passing body bytes through Account. A breach at either stage goes to
 * Refuse, which answers the client directly and sets m_refused; from then on read fails and write
 * discards. ReadHead must come before each request is processed, and Finish once at the end.
 */
#include "GuardedStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "Answer.h"
#include "RequestHead.h"

namespace mockplm {

namespace {

constexpr std::size_t kReadPiece = 16 * 1024;
constexpr std::string_view kHeadTooLarge = "the request's header fields are too large";
// How long a refused client is read from before its connection closes.
constexpr std::chrono::milliseconds kLingerBound{2000};

const char* Reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

// Another address family yields an empty ip and leaves the port as it was.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

GuardedStream::GuardedStream(Channel& channel, const ClientLimits& limits) : m_channel(channel), m_limits(limits) {}

GuardedStream::Head GuardedStream::ReadHead() {
  // Only what was consumed goes; bytes of a following request that came along with the last one
  // stay and start the new head.
  m_buffer.erase(0, m_offset);
  m_offset = 0;
  m_meter.reset();
  // Bytes of a request sent on before the last answer start this one's clock now.
  std::optional<Clock::time_point> headDeadline;
  if (!m_buffer.empty()) headDeadline = Clock::now() + m_limits.readTimeout;
  const Clock::time_point idleDeadline = Clock::now() + m_limits.idleTimeout;
  std::size_t searched = 0;
  for (;;) {
    // The search comes before the size check, because a buffer over the limit may hold a short
    // head followed by body bytes. RefusedHead judges the head by its own length.
    const std::size_t end = HeadEnd(m_buffer, searched);
    if (end != std::string::npos) {
      m_headEnd = end;
      return RefusedHead(std::string_view(m_buffer).substr(0, end)) ? Head::kRefused : Head::kReady;
    }
    searched = m_buffer.size();
    // With a limit of 64 KiB and full reads of 16 KiB, four reads reach 65536 bytes and pass; the
    // fifth makes 81920 and is refused. The buffer thus overshoots by one piece at most.
    if (m_buffer.size() > m_limits.maxHeaderBytes) {
      Refuse(431, kHeadTooLarge);
      return Head::kRefused;
    }
    const ssize_t got = Fill(headDeadline.value_or(idleDeadline));
    // A client that closes gets no answer, even in the middle of a head; nor does one that idled
    // without sending a byte. Only a head begun and not finished in time earns the 408.
    if (got == 0) return Head::kGone;
    if (got < 0 && m_buffer.empty()) return Head::kGone;
    if (got < 0) {
      Refuse(408, "the request's head did not come in time");
      return Head::kRefused;
    }
    // Set once, at the first bytes, and not renewed: a client that sends its head byte by byte
    // gains no time by it.
    if (!headDeadline) headDeadline = Clock::now() + m_limits.readTimeout;
  }
}

bool GuardedStream::RefusedHead(std::string_view head) {
  if (head.size() > m_limits.maxHeaderBytes) {
    Refuse(431, kHeadTooLarge);
    return true;
  }
  const HeadFacts facts = ReadHeadFacts(head);
  // cpp-httplib's own limits, answered here so that the connection ends as with the others.
  if (facts.requestLine > CPPHTTPLIB_REQUEST_URI_MAX_LENGTH) {
    Refuse(414, "the request line is too long");
    return true;
  }
  if (facts.longestField > CPPHTTPLIB_HEADER_MAX_LENGTH) {
    Refuse(431, "a header field is too large");
    return true;
  }
  const std::size_t limit = m_limits.maxBodyBytes;
  if (limit == 0) return false;
  // A chunked body announces no total, so it can only be measured as it is read. Testing this
  // first means that a Content-Length sent alongside is not relied on.
  if (facts.chunked) {
    m_meter.emplace(limit);
    return false;
  }
  if (facts.hasContentLength && facts.contentLength > limit) {
    // Refused before a byte of it is read: the client need not send it.
    Refuse(413, "the request body is too large");
    return true;
  }
  return false;
}

ssize_t GuardedStream::Fill(Clock::time_point deadline) {
  const std::size_t had = m_buffer.size();
  // The buffer grows so that the channel can write straight into it, then shrinks to what came; a
  // result of 0 or -1 restores the old size.
  m_buffer.resize(had + kReadPiece);
  const ssize_t got = m_channel.Receive(m_buffer.data() + had, kReadPiece, deadline);
  m_buffer.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  return got;
}

bool GuardedStream::Account(std::string_view body) {
  // There is no meter when the body is not chunked or no limit is set.
  if (!m_meter || body.empty()) return true;
  const ChunkedMeter::Verdict verdict = m_meter->Feed(body);
  if (verdict == ChunkedMeter::Verdict::kWithin) return true;
  if (verdict == ChunkedMeter::Verdict::kTooLarge) Refuse(413, "the request body is too large");
  if (verdict == ChunkedMeter::Verdict::kMalformed) Refuse(400, "the request body's chunks are malformed");
  return false;
}

bool GuardedStream::is_readable() const {
  // Bytes already taken off the socket are asked about first, since polling the descriptor would
  // not show them.
  return m_offset < m_buffer.size() || m_channel.Pending() ||
         WaitFor(m_channel.Fd(), POLLIN, Clock::now() + m_limits.readTimeout);
}

bool GuardedStream::is_writable() const {
  const int fd = m_channel.Fd();
  if (!WaitFor(fd, POLLOUT, Clock::now() + m_limits.writeTimeout)) return false;
  // An error or a hang-up also wakes a poll, so the events themselves are looked at before the
  // socket counts as writable.
  pollfd watched{fd, POLLOUT, 0};
  return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

ssize_t GuardedStream::read(char* ptr, std::size_t size) {
  if (m_refused) return -1;
  if (m_offset < m_buffer.size()) {
    const std::size_t length = std::min(size, m_buffer.size() - m_offset);
    std::memcpy(ptr, m_buffer.data() + m_offset, length);
    // One read may span the end of the head, and only the part after it is body. With m_headEnd
    // 100, m_offset 80 and length 50, bytes 100 to 129 are accounted for.
    const std::size_t bodyFrom = std::max(m_offset, m_headEnd);
    const std::size_t taken = m_offset + length;
    m_offset = taken;
    if (taken > bodyFrom && !Account(std::string_view(m_buffer).substr(bodyFrom, taken - bodyFrom))) return -1;
    return static_cast<ssize_t>(length);
  }
  // The whole head lay in the buffer, so everything read from here on is body.
  const ssize_t got = m_channel.Receive(ptr, size, Clock::now() + m_limits.readTimeout);
  if (got > 0 && !Account(std::string_view(ptr, static_cast<std::size_t>(got)))) return -1;
  return got;
}

ssize_t GuardedStream::write(const char* ptr, std::size_t size) {
  // cpp-httplib answers a body it could not read with 400; the refusal has gone instead.
  if (m_refused) return static_cast<ssize_t>(size);
  return m_channel.Send(ptr, size, Clock::now() + m_limits.writeTimeout);
}

bool GuardedStream::SendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // Send may take only part of the bytes, and each further try gets a fresh write timeout.
    const ssize_t sent = m_channel.Send(bytes.data(), bytes.size(), Clock::now() + m_limits.writeTimeout);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void GuardedStream::Refuse(int status, std::string_view why) {
  // The answer goes out through SendAll because write drops everything once this flag is set.
  m_refused = true;
  const std::string body = Failure(status, why).body;
  const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                             "\r\nContent-Type: " + kJson + "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
  (void)SendAll(answer);
}

void GuardedStream::Finish() {
  if (!m_refused) return;
  // Ends the sending side first, so the client sees the answer's end while its own bytes are still
  // read away.
  shutdown(m_channel.Fd(), SHUT_WR);
  // One deadline covers the whole loop, so a client that keeps sending cannot hold the worker. A
  // read timeout of 5000 ms is cut to 2000; one of 500 stays.
  const Clock::time_point deadline = Clock::now() + std::min(m_limits.readTimeout, kLingerBound);
  char discarded[kReadPiece];
  while (Clock::now() < deadline && m_channel.Receive(discarded, sizeof discarded, deadline) > 0) {
  }
}

void GuardedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getpeername(m_channel.Fd(), reinterpret_cast<sockaddr*>(&address), &size) == 0) AddressOf(address, ip, port);
}

void GuardedStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(m_channel.Fd(), reinterpret_cast<sockaddr*>(&address), &size) == 0) AddressOf(address, ip, port);
}

}  // namespace mockplm

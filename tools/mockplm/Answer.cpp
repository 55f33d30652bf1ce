#include "Answer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "JsonWriter.h"

namespace mockplm {

namespace {

// cpp-httplib would send a body with any status. Clients read none after these, so
// the bytes would be taken for the start of the next answer on the connection.
bool MayHaveBody(int status) { return status >= 200 && status != 204 && status != 304; }

// Aborts the connection: with no linger, its last close sends a reset instead of a
// FIN. The descriptor then names /dev/null, so cpp-httplib's own close stays harmless
// and the number is not reused behind its back.
void ResetConnection(int fd) {
  if (fd < 0) return;
  const linger abort{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  const int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder < 0) return;
  dup2(placeholder, fd);
  close(placeholder);
}

// The one content provider: called with the bytes written so far, it writes the next
// ones and, once the bytes to send are out, ends the answer as the delivery says. False
// makes cpp-httplib close the connection mid-body.
class BodyFeed {
 public:
  BodyFeed(std::string body, const Delivery& delivery, int connection, Pause pause)
      : m_body(std::move(body)),
        m_delivery(delivery),
        m_toSend(delivery.half ? m_body.size() / 2 : m_body.size()),
        m_connection(connection),
        m_pause(std::move(pause)) {}

  std::size_t Announced() const { return m_body.size() + m_delivery.overstated; }

  bool operator()(std::size_t offset, httplib::DataSink& sink) const {
    if (offset < m_toSend) {
      const bool drip = m_delivery.byteGap.count() > 0;
      // A client that gave up makes the write fail; a stopping server ends a drip too.
      if (drip && !m_pause(m_delivery.byteGap)) return false;
      const std::size_t length = drip ? 1 : m_toSend - offset;
      if (!sink.write(m_body.data() + offset, length)) return false;
      if (offset + length < m_toSend) return true;
    }
    return End(sink);
  }

 private:
  bool End(httplib::DataSink& sink) const {
    switch (m_delivery.ending) {
      case Delivery::Ending::kComplete:
        if (m_delivery.chunked) sink.done();
        return true;
      case Delivery::Ending::kClose:
        // Ends the keep-alive loop too: a request that the client sent on before it saw
        // the close is neither read nor recorded, as with a server that closed for good.
        return false;
      case Delivery::Ending::kReset:
        ResetConnection(m_connection);
        return false;
    }
    return false;
  }

  const std::string m_body;
  const Delivery m_delivery;
  const std::size_t m_toSend;
  const int m_connection;
  const Pause m_pause;
};

}  // namespace

Answer Reply(int status, std::string body, std::string contentType) {
  Answer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.contentType = std::move(contentType);
  return answer;
}

Answer Failure(int status, std::string_view message) {
  JsonWriter json;
  json.BeginObject().Member("success", false).Member("message", message).EndObject();
  return Reply(status, std::move(json).Text());
}

void WriteAnswer(Answer answer, int connection, Pause pause, httplib::Response& response) {
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  if (!MayHaveBody(answer.status)) return;
  // A provider of no bytes is never asked for them.
  if (answer.body.empty()) return response.set_content(answer.body, answer.contentType);
  // Providers may run after this call, and are copied: they share one feed, which keeps
  // the body. Written from where it lies: set_content would copy each large answer once more.
  const auto feed =
      std::make_shared<const BodyFeed>(std::move(answer.body), answer.delivery, connection, std::move(pause));
  if (answer.delivery.chunked) {
    return response.set_chunked_content_provider(
        answer.contentType, [feed](std::size_t offset, httplib::DataSink& sink) { return (*feed)(offset, sink); });
  }
  response.set_content_provider(
      feed->Announced(), answer.contentType,
      [feed](std::size_t offset, std::size_t, httplib::DataSink& sink) { return (*feed)(offset, sink); });
}

}  // namespace mockplm

#include "Answer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "JsonWriter.h"

namespace mockplm {

namespace {

// Compressing a shorter body makes it longer.
constexpr std::size_t kMinCompressed = 64;
// Decoded bytes of each piece of a streamed answer, and where an endless one ends all the same.
constexpr std::size_t kStreamPiece = 256 * 1024;
constexpr std::size_t kEndlessGuard = std::size_t{2} << 30;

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

// `bytes` framed as one chunk of the chunked transfer coding.
std::string Chunk(std::string_view bytes) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
  return size + std::string(bytes) + "\r\n";
}
constexpr std::string_view kLastChunk = "0\r\n\r\n";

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
        m_pause(pause),
        m_writer(delivery.bytesPerSecond, std::move(pause)) {}

  std::size_t Announced() const { return m_body.size() + m_delivery.overstated; }

  bool operator()(std::size_t offset, httplib::DataSink& sink) const {
    // Chunks are framed here, so cpp-httplib's offset counts their framing too.
    const std::size_t sent = m_delivery.chunked ? m_sent : offset;
    if (sent < m_toSend) {
      const bool drip = m_delivery.byteGap.count() > 0;
      // A client that gave up makes the write fail; a stopping server ends a drip too.
      if (drip && !m_pause(m_delivery.byteGap)) return false;
      const std::size_t length = drip ? 1 : m_toSend - sent;
      if (!Write(sink, m_body.data() + sent, length)) return false;
      m_sent = sent + length;
      if (m_sent < m_toSend) return true;
    }
    return End(sink);
  }

 private:
  bool End(httplib::DataSink& sink) const {
    switch (m_delivery.ending) {
      case Delivery::Ending::kComplete:
        if (m_delivery.chunked && !sink.write(kLastChunk.data(), kLastChunk.size())) return false;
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

  // A chunk of its own for each write when the delivery is chunked.
  bool Write(httplib::DataSink& sink, const char* bytes, std::size_t length) const {
    if (!m_delivery.chunked) return m_writer.Write(sink, bytes, length);
    const std::string chunk = Chunk({bytes, length});
    return m_writer.Write(sink, chunk.data(), chunk.size());
  }

  const std::string m_body;
  const Delivery m_delivery;
  const std::size_t m_toSend;
  const int m_connection;
  const Pause m_pause;
  mutable PacedWriter m_writer;
  // What a chunked delivery has sent of the body.
  mutable std::size_t m_sent = 0;
};

// The provider of an answer encoded as it is sent, as a server that streams its coding does:
// a piece of the body at each call, encoded as one stream and framed as a chunk, so that the
// encoding overlaps the sending. An endless answer is its head, then blanks until the client
// gives up (the write fails) or the guard is reached.
class StreamFeed {
 public:
  StreamFeed(std::string body, bool endless, ContentCoding coding, long long bytesPerSecond, Pause pause)
      : m_body(std::move(body)),
        m_endless(endless),
        m_encoder(coding),
        m_pause(pause),
        m_writer(bytesPerSecond, std::move(pause)) {}

  bool operator()(std::size_t, httplib::DataSink& sink) {
    if (!m_pause(std::chrono::milliseconds(0))) return false;
    if (m_decoded >= (m_endless ? kEndlessGuard : m_body.size())) {
      const std::string end = Chunk(m_encoder.Encode("", true)) + std::string(kLastChunk);
      if (!m_writer.Write(sink, end.data(), end.size())) return false;
      sink.done();
      return true;
    }
    const std::string piece = m_encoder.Encode(NextPiece(), false);
    // An empty chunk would end the answer.
    if (piece.empty()) return true;
    const std::string chunk = Chunk(piece);
    return m_writer.Write(sink, chunk.data(), chunk.size());
  }

 private:
  std::string_view NextPiece() {
    if (!m_endless) {
      const std::string_view piece = std::string_view(m_body).substr(m_decoded, kStreamPiece);
      m_decoded += piece.size();
      return piece;
    }
    const std::string_view piece = m_decoded == 0 ? m_first : m_blanks;
    m_decoded += kStreamPiece;
    return piece;
  }

  const std::string m_body;
  const bool m_endless;
  const std::string m_blanks = m_endless ? std::string(kStreamPiece, ' ') : std::string();
  // The first piece of an endless answer: its head and the first blanks.
  const std::string m_first = m_endless ? m_body + m_blanks : std::string();
  Encoder m_encoder;
  const Pause m_pause;
  PacedWriter m_writer;
  std::size_t m_decoded = 0;
};

// Gives `feed` the answer's body to write as chunks it frames itself: cpp-httplib compresses
// the chunked answers that it frames, whatever the server was told, so the feed's own coding
// would go twice.
template <class Feed>
void ProvideChunks(httplib::Response& response, const std::string& contentType, std::shared_ptr<Feed> feed) {
  response.set_header("Transfer-Encoding", "chunked");
  response.set_content_provider(contentType,
                                [feed](std::size_t offset, httplib::DataSink& sink) { return (*feed)(offset, sink); });
}

// Writes the piece at `offset` of a padded answer of `total` bytes: `{"graphs":[],"pad":"`,
// then padding, then `"}`.
bool WritePaddedAnswer(std::size_t total, std::size_t offset, PacedWriter& writer, httplib::DataSink& sink) {
  constexpr std::string_view kOpening = R"({"graphs":[],"pad":")";
  constexpr std::string_view kClosing = R"("})";
  static const std::string padding(std::size_t{1} << 16, 'x');
  const std::size_t closingAt = total - kClosing.size();
  if (offset < kOpening.size()) return writer.Write(sink, kOpening.data() + offset, kOpening.size() - offset);
  if (offset < closingAt) return writer.Write(sink, padding.data(), std::min(padding.size(), closingAt - offset));
  return writer.Write(sink, kClosing.data() + (offset - closingAt), total - offset);
}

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

Answer Endless(std::string head) {
  Answer answer = Reply(200, std::move(head));
  answer.delivery.endless = true;
  return answer;
}

ContentCoding WriteAnswer(Answer answer, ContentCoding accepted, int connection, Pause pause,
                          httplib::Response& response) {
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  if (!MayHaveBody(answer.status)) return ContentCoding::kIdentity;
  // Made as it is written, so it goes as it is.
  if (answer.paddedTo > 0) {
    const auto writer = std::make_shared<PacedWriter>(answer.delivery.bytesPerSecond, std::move(pause));
    response.set_content_provider(
        answer.paddedTo, answer.contentType,
        [total = answer.paddedTo, writer](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          return WritePaddedAnswer(total, offset, *writer, sink);
        });
    return ContentCoding::kIdentity;
  }
  const bool endless = answer.delivery.endless;
  // A provider of no bytes is never asked for them.
  if (answer.body.empty() && !endless) {
    response.set_content(answer.body, answer.contentType);
    return ContentCoding::kIdentity;
  }
  const ContentCoding coding = endless || answer.body.size() >= kMinCompressed ? accepted : ContentCoding::kIdentity;
  if (coding != ContentCoding::kIdentity) response.set_header("Content-Encoding", std::string(CodingName(coding)));
  // An answer that goes whole is encoded as it goes, as a compressing server streams it: the
  // first bytes leave before the last are encoded, so encoding, sending and the client's
  // decoding overlap. One piece gains nothing from that and keeps its length announced; a paced
  // one goes as over a real slow link.
  const bool streamed = coding != ContentCoding::kIdentity && answer.delivery.Whole() &&
                        (answer.body.size() > kStreamPiece || answer.delivery.bytesPerSecond > 0);
  if (endless || streamed) {
    ProvideChunks(response, answer.contentType,
                  std::make_shared<StreamFeed>(std::move(answer.body), endless, coding,
                                               answer.delivery.bytesPerSecond, std::move(pause)));
    return coding;
  }
  if (coding != ContentCoding::kIdentity) answer.body = EncodeWhole(coding, answer.body);
  // Providers may run after this call, and are copied: they share one feed, which keeps
  // the body. Written from where it lies: set_content would copy each large answer once more.
  const auto feed =
      std::make_shared<const BodyFeed>(std::move(answer.body), answer.delivery, connection, std::move(pause));
  if (answer.delivery.chunked) {
    ProvideChunks(response, answer.contentType, feed);
    return coding;
  }
  response.set_content_provider(
      feed->Announced(), answer.contentType,
      [feed](std::size_t offset, std::size_t, httplib::DataSink& sink) { return (*feed)(offset, sink); });
  return coding;
}

}  // namespace mockplm

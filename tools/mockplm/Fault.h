// One way for the mock server to break its exchange with a client, made by one of the named
// constructors below. A test sets it with MockPlmServer::SetFault; it applies to every
// following request of the resource it names, until the next SetFault. A default Fault
// breaks nothing. A plain value: copy it freely.
#pragma once

#include <string>

namespace mockplm {

class Fault {
 public:
  enum class Kind {
    kNone,
    kForcedStatus,
    kNotJson,
    kEmptyBody,
    kCloseMidBody,
    kChunkedCutShort,
    kResetMidBody,
    kDrip,
    kDelay,
    kCsrfWithoutToken,
    kCsrfStatus500,
    kRawCsrfBody,
    kCsrfToken,
    kCloseAfterCsrf,
    kEchoSession,
    kEndlessCsrf,
    kEndlessAnswer,
    kPaddedAnswer,
  };

  Fault() = default;

  // The version-graph POST answers `status` with `body`.
  static Fault ForcedStatus(int status, std::string body);
  // The POST answers 200 with text that is not JSON / with an empty body.
  static Fault NotJson();
  static Fault EmptyBody();
  // The POST announces a longer body than it sends, then closes the connection.
  static Fault CloseMidBody();
  // The POST sends the real answer chunked and closes before its last chunk.
  static Fault ChunkedCutShort();
  // The POST sends half of the real answer, then resets the connection (TCP RST).
  static Fault ResetMidBody();
  // The POST sends the real answer at `bytesPerSecond` (at least 1).
  static Fault Drip(int bytesPerSecond);
  // Every answer waits `milliseconds` first.
  static Fault Delay(int milliseconds);
  // The CSRF answer lacks the "csrf" member / answers 500.
  static Fault CsrfWithoutToken();
  static Fault CsrfStatus500();
  // The CSRF GET answers 200 with exactly `body` and opens no session.
  static Fault RawCsrfBody(std::string body);
  // The CSRF answer names `token` (JSON-escaped) instead of the session's, which stays
  // the only one the POST accepts.
  static Fault CsrfToken(std::string token);
  // Once the CSRF answer is sent, the server closes its connection without a word and
  // reads nothing more from it.
  static Fault CloseAfterCsrf();
  // The POST answers 200 with no graphs and the request's session id, as a server that
  // echoes what it was sent.
  static Fault EchoSession();
  // The CSRF GET / the version-graph POST answers 200 with a body that never ends (JSON
  // that opens, then only blanks) until the client stops reading; as a guard, it ends after
  // 2 GiB. Compressed, it is a bomb: a few bytes on the wire for each megabyte.
  static Fault EndlessCsrf();
  static Fault EndlessAnswer();
  // The POST answers 200 with an answer of `bytes` bytes (at least 32) that lists no graph and
  // is padded by a member of its own. It is made as it is written, so the server holds none
  // of it: an answer of a gigabyte costs the test program nothing.
  static Fault PaddedAnswer(int bytes);

  Kind GetKind() const { return m_kind; }
  // The number the fault was made with: a status, milliseconds, bytes a second or bytes;
  // else 0.
  int Number() const { return m_number; }
  // The text the fault was made with: a body or a token; else empty.
  const std::string& Text() const { return m_text; }

 private:
  Fault(Kind kind, int number, std::string text);

  Kind m_kind = Kind::kNone;
  int m_number = 0;
  std::string m_text;
};

}  // namespace mockplm

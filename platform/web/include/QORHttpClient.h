/// \class QORHttpClient
/// QORHttpClient: one HTTP(S) exchange, over libcurl.
///
/// Every operation answers 0 for success and non-zero for failure (the opposite sense
/// from result codes), also when memory runs out; none throws. Flags and information levels
/// are those of WinINet.
///
/// The clients of one thread share one session: cookies, live connections, DNS and TLS
/// sessions. So a session cookie set by one exchange goes with the next, and keep-alive
/// reuses the connection. TLS peers and host names are verified; every exchange is bounded
/// by the connect and total timeouts and the low-speed limit of QORHttpSettings, and every
/// answer body by its size limit. The client asks for every content coding it can decode and
/// hands on the decoded body. The proxy is the settings' (loopback hosts included), else the
/// usual environment variables', which never serve a loopback host; each exchange tells which
/// proxy served it or why none did (QORHttpTransfer). HTTP/2 is spoken over TLS when the
/// server offers it, unless the settings hold it to 1.1. A client is
/// used by one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "QORHttpExchange.h"
#include "QORHttpFlags.h"
#include "QORHttpProgress.h"
#include "QORHttpSettings.h"
#include "QORPlatformExport.h"
#include "QORUnicodeString.h"

/// Releases a buffer handed out by GetResponseHeaders or Download.
QOR_PLATFORM_API void QORHttpFreeBuffer(void* buffer);

class QOR_PLATFORM_API QORHttpClient {
 public:
  /// The arguments are reserved; the module passes null, 1 and 1.
  QORHttpClient(void* reserved, int option1, int option2);
  ~QORHttpClient();
  QORHttpClient(const QORHttpClient&) = delete;
  QORHttpClient& operator=(const QORHttpClient&) = delete;

  /// Adds header lines "Name:value\r\n". A repeated name is joined to the earlier value
  /// with ", " under the coalesce modifier, else replaces it. Refuses a line whose name
  /// is empty or not an HTTP token, or whose name or value holds CR, LF or NUL.
  [[nodiscard]] int AddRequestHeaders(const char* lines, unsigned modifiers);
  /// Opens a request. A trailing blank plus "HTTP/1.1" (a request line's version, as callers
  /// of the WinINet-shaped API write it) is removed from the URL; the settings choose the
  /// version spoken. Refuses a URL that is not http or https.
  [[nodiscard]] int OpenRequest(const char* verb, const char* url, unsigned flags,
                                const char** acceptTypes);
  /// A request with a body: announce its length, send the bytes, then close to get the answer.
  [[nodiscard]] int BeginSendRequest(int reserved, std::size_t totalLength);
  /// Sends `length` bytes of the request body.
  [[nodiscard]] int SendRawData(const char* data, std::size_t length);
  /// Ends the request; the answer follows.
  [[nodiscard]] int CloseRequest();
  /// A request without a body.
  [[nodiscard]] int SendRequest(const char* extraHeaders, std::size_t length);
  /// Header information as a NUL-terminated buffer that the caller releases with
  /// QORHttpFreeBuffer. Levels 19 (status code), 20 (status text), 22 (raw headers).
  [[nodiscard]] int GetResponseHeaders(char** buffer, unsigned long* length, unsigned long* index,
                                       unsigned infoLevel, const char* name);
  /// The whole answer body; the caller releases it with QORHttpFreeBuffer. Fails when the
  /// exchange did not complete. The body is handed over without a copy, so, as with a read
  /// from the connection, a second call answers the empty body.
  [[nodiscard]] int Download(unsigned long* length, char** data);
  /// The same as a string, in the very buffer the answer arrived in, with the spare bytes
  /// that SpareAnswerBytes asked for behind its text. `body` stays as it was on a failure.
  [[nodiscard]] int Download(QORUnicodeString& body);

  /// Holds this client's answer bodies (decoded) to `bytes`, or to the settings'
  /// maxAnswerBytes when that is smaller.
  void LimitAnswer(std::size_t bytes);
  /// Keeps `bytes` free behind each answer body from the first byte on, such as the padding
  /// a JSON parser reads past the end, so that the body needs no growing to be parsed.
  void SpareAnswerBytes(std::size_t bytes);
  /// Why the last exchange brought no whole answer, as the transport tells it; empty after a
  /// whole answer or before any exchange.
  const std::string& ErrorText() const;

  /// Sees every exchange of every thread once it ended (for recording); null to stop.
  /// Header lines are only shown to an observer that asks for them.
  static void SetObserver(QORHttpObserver observer,
                          QORHttpObserverView view = QORHttpObserverView::kWithoutHeaders);
  /// Sees the bytes of every exchange of every thread while it runs (for a progress
  /// display); each exchange takes the hook set when it starts. Null to stop.
  static void SetProgressHook(QORHttpProgressHook hook);
  /// Sees every exchange of the calling thread only, beside the process's observer; null to
  /// stop. For a client of one thread that keeps its own log while other threads run.
  static void SetThreadObserver(QORHttpObserver observer,
                                QORHttpObserverView view = QORHttpObserverView::kWithoutHeaders);
  /// The progress hook of the calling thread's exchanges, in place of the process's; null to
  /// stop.
  static void SetThreadProgressHook(QORHttpProgressHook hook);

 private:
  struct Impl;
  // Runs an operation on the client's state: non-zero when there is none or it throws.
  template <class Operation>
  int Run(Operation&& operation);

  std::unique_ptr<Impl> m_impl;
};

// QORHttpTransfer: how one HTTP exchange went on the wire, as the transport reports it.
#pragma once

#include <string>
#include <vector>

struct QORHttpTransfer {
  // 0 when no answer arrived.
  long statusCode = 0;
  // The reason phrase of the status line; empty when the server sent none.
  std::string statusText;
  // The whole answer arrived (the transport reported no error).
  bool completed = false;
  // Why no whole answer arrived, as the transport tells it ("Connection refused", "Operation
  // timed out after 1000 milliseconds"); empty when it did. It names no header value.
  std::string error;
  // The answer passed the client's limit on answer bodies.
  bool answerTooLarge = false;
  // The body bytes that went each way on the wire, and the exchange's duration.
  long long bytesSent = 0;
  long long bytesReceived = 0;
  double seconds = 0;
  // Only when asked for: every header line as sent and as received, without its CRLF,
  // a proxy's and an interim answer's blocks included.
  std::vector<std::string> sentHeaderLines;
  std::vector<std::string> receivedHeaderLines;
};

/// \struct QORHttpProgress
/// QORHttpProgress: what a progress hook of the HTTP client sees while an exchange runs.
#pragma once

#include <functional>

/// The bytes of one exchange so far. The hook is called on the exchange's thread, each
/// time bytes move and about once a second while none do, so it must return quickly.
struct QORHttpProgress {
  /// Bytes sent so far.
  long long bytesSent = 0;
  /// 0 while unknown.
  long long bytesToSend = 0;
  /// Bytes received so far.
  long long bytesReceived = 0;
  /// 0 while the answer's length is unknown.
  long long bytesExpected = 0;
  /// Since the exchange began.
  double seconds = 0;
  /// The exchange's last call: it ended, with or without its answer.
  bool finished = false;
};

using QORHttpProgressHook = std::function<void(const QORHttpProgress&)>;

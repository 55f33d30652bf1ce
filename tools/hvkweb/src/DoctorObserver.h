// What `hvkweb doctor` saw of its exchanges: the transport's facts of each, through the
// HTTP client's observer, with a few things from the answer's headers and the first bytes
// of its body. It keeps no header line and no request body, so it holds no token, security
// context or cookie. Under -v it shows each exchange as the other commands do.
// One observer at a time; it may be read from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "QORHttpTransfer.h"

namespace hvkweb {

struct SeenExchange {
  // Without its header lines.
  QORHttpTransfer transfer;
  std::string method;
  std::string url;
  std::size_t requestBytes = 0;
  // The first bytes of the answer body, enough for a token or a server's message, every
  // secret of the session in them redacted.
  std::string answerHead;
  // The answer's Content-Encoding; empty when it came as it is.
  std::string contentEncoding;
  bool setsCookie = false;
};

class DoctorObserver {
 public:
  explicit DoctorObserver(bool verbose);
  ~DoctorObserver();
  DoctorObserver(const DoctorObserver&) = delete;
  DoctorObserver& operator=(const DoctorObserver&) = delete;

  // The exchanges seen so far, in their order.
  std::vector<SeenExchange> Seen() const;
  // How many exchanges were seen so far.
  std::size_t Count() const;

 private:
  struct State;
  // Shared with the observer, which may still run on a copy after it was removed.
  std::shared_ptr<State> m_state;
};

}  // namespace hvkweb

// One question to the version service as the hvkweb command asks it, for the Python module:
// the session opened, the service populated in batches, every query asked, then closed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ConnectionOptions.h"
#include "VersionQueries.h"

namespace hvkweb {

enum class FailureKind { kUsage, kExchange, kReplay, kOther };

struct Failure {
  FailureKind kind = FailureKind::kOther;
  std::string code;
  std::string message;
  // Of the last exchange, when there was one.
  std::optional<long> status;
  std::string cause;
  // What the server said in a refused answer.
  std::string serverMessage;
};

struct CoreSettings {
  ConnectionOptions connection;
  std::size_t batch = 0;
};

// The connection, HTTP settings, replay and exchange log of the question are the calling
// thread's: questions of several threads run at the same time. Answers false with `failure`
// told.
bool AskVersions(const CoreSettings& settings, const std::vector<std::string>& ids, VersionReport& report,
                 Failure& failure);

}  // namespace hvkweb

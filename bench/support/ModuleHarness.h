// The module as the benchmarks reach it: loaded through the platform's loader, its version
// service made through the object model, and replay switched on where a benchmark wants
// the module's whole road without a server.
#pragma once

#include <string>
#include <vector>

#include "QORIHvkModelVersionService.h"
#include "QOROmxSR.h"

namespace qorbench {

// Loads libQORHvkWeb.so once per process; false (with the reason on stderr) on failure.
bool LoadModule();
// A new version service, or an empty holder when the module cannot make one.
QOROmxSR<QORIHvkModelVersionService> NewVersionService();
// Physical ids as the service takes them.
QOROmxArray<QORUnicodeString> ToArray(const std::vector<std::string>& ids);

// Replay for the life of the object: both replay variables set and "RBK_ODT_REC" naming a
// fresh folder, removed at the end, whose simulator.txt answers one request.
class ReplaySession {
 public:
  ReplaySession();
  ~ReplaySession();
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;

  // Makes the simulator file answer the request body `requestBody` with status 200 and
  // the body `answer`.
  void Answer(const std::string& requestBody, const std::string& answer) const;

 private:
  std::string m_folder;
};

}  // namespace qorbench

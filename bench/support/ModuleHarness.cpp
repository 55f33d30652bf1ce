/*
 * Loads the module, makes its version service and sets up replay from a temporary folder.
 * NewVersionService loads the module itself, so callers need not do it first. A ReplaySession owns
 * its ReplayFolder and points the process environment at it while it lives.
 */
#include "ModuleHarness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"

namespace qorbench {

// The static's initialiser runs once, even with several threads calling, so a failed load is
// remembered and not tried again.
bool LoadModule() {
  static const bool loaded = [] {
    std::string error;
    if (SUCCEEDED(QORObjectModel::LoadModule(QOR_MODULE_DIR "/libQORHvkWeb.so", &error))) return true;
    std::fprintf(stderr, "cannot load the module: %s\n", error.c_str());
    return false;
  }();
  return loaded;
}

QOROmxSR<QORIHvkModelVersionService> NewVersionService() {
  QOROmxSR<QORIHvkModelVersionService> service;
  if (!LoadModule()) return service;
  (void)QORCreateComponent("QOREHvkModelVersionService", service);
  return service;
}

QOROmxArray<QORUnicodeString> ToArray(const std::vector<std::string>& ids) {
  QOROmxArray<QORUnicodeString> array;
  array.Reserve(static_cast<int>(ids.size()));
  for (const std::string& id : ids) (void)array.Append(QORUnicodeString(id));
  return array;
}

bool Stop(benchmark::State& state, const char* error) {
  state.SkipWithError(error);
  return false;
}

ReplayFolder::ReplayFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qorbench-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's in place, so pattern holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

ReplayFolder::~ReplayFolder() {
  // With an error_code, a failed removal does not throw a filesystem error out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

void ReplayFolder::Answer(const std::string& requestBody, const std::string& answer) const {
  std::string error;
  if (!qorwire::WriteSimulatorFile(m_path, {requestBody, "200", "OK", answer}, error))
    throw std::runtime_error("cannot write the simulator file: " + error);
}

std::vector<std::pair<std::string, std::string>> ReplayFolder::Environment() const {
  return {{qorwire::kReplayInputVariable, "1"},
          {qorwire::kReplayCreateVariable, "1"},
          {qorwire::kReplayFolderVariable, m_path}};
}

ReplaySession::ReplaySession() {
  for (const auto& [name, value] : m_folder.Environment()) setenv(name.c_str(), value.c_str(), 1);
}

// The variables go first: m_folder is destroyed after this body, so they do not name a folder
// already removed.
ReplaySession::~ReplaySession() {
  for (const char* name : qorwire::kReplayVariables) unsetenv(name);
}

}  // namespace qorbench

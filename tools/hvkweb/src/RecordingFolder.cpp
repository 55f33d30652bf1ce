#include "RecordingFolder.h"

#include <filesystem>
#include <system_error>

#include "QORHvkSimulatorFile.h"

namespace hvkweb {

bool CheckRecordingFolder(const std::string& dir, bool replace, std::string& error) {
  if (!qorwire::CheckSimulatorFolder(dir, error)) return false;
  const std::string path = qorwire::SimulatorFilePath(dir);
  std::error_code failed;
  // A link counts too, even one that leads nowhere: it stands where the file goes.
  if (replace || !std::filesystem::exists(std::filesystem::symlink_status(path, failed))) return true;
  error = path + " holds a recording already; give --force to replace it";
  return false;
}

}  // namespace hvkweb

#include "RecordingFolder.h"

#include <filesystem>
#include <system_error>

#include "Recorder.h"
#include "TemporaryFile.h"

namespace hvkweb {

bool CheckRecordingFolder(const std::string& dir, bool replace, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code failed;
  const fs::file_status folder = fs::status(dir, failed);
  if (fs::exists(folder) && !fs::is_directory(folder)) {
    error = dir + " is not a folder";
    return false;
  }
  fs::create_directories(dir, failed);
  if (failed) {
    error = "cannot make the folder " + dir + ": " + failed.message();
    return false;
  }
  const std::string path = SimulatorFilePath(dir);
  const fs::file_status existing = fs::symlink_status(path, failed);
  if (fs::is_directory(existing)) {
    error = path + " is a folder";
    return false;
  }
  if (fs::exists(existing) && !replace) {
    error = path + " holds a recording already; give --force to replace it";
    return false;
  }
  // A file made and removed again tells what the folder's permissions and its disk allow.
  TemporaryFile probe;
  return probe.Create(path, error);
}

}  // namespace hvkweb

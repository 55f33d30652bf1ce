/*
 * Turns an exchange into "Key=value" text and puts it on disk as the simulator file. The text is
 * built in memory first: each value that is not empty passes WhyNotFaithful before SimulatorLine
 * adds its line. Only then is the folder made and a TemporaryFile filled and committed. The
 * overload that takes ready text checks none of it, and CheckSimulatorFolder tries the same first
 * steps without committing.
 */
#include "QORHvkSimulatorFile.h"

#include <filesystem>
#include <system_error>

#include "QORHvkTemporaryFile.h"
#include "QORHvkWireFormat.h"

namespace qorwire {

namespace {

// What the replay strips from both ends of a value.
constexpr std::string_view kBlanks = " \t\r\n\v\f";

bool MakeFolder(const std::string& dir, std::string& error) {
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  // The error code decides, because create_directories also returns false when the folder is
  // already there, which is fine here.
  if (!failed) return true;
  error = "cannot make the folder " + dir + ": " + failed.message();
  return false;
}

}  // namespace

std::string WhyNotFaithful(std::string_view value) {
  if (value.empty()) return {};
  // The length 3 is needed: without it the view would end at the NUL and search for "\n\r" only.
  if (value.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
    return "it holds a line break or a NUL";
  if (kBlanks.find(value.front()) != std::string_view::npos || kBlanks.find(value.back()) != std::string_view::npos)
    return "it begins or ends with a blank";
  // A key name is refused anywhere in the value, so {"a":"JsonOutputCode"} fails too.
  for (const std::string_view key : kSimulatorKeys) {
    if (value.find(key) != std::string_view::npos) return "it holds the key name " + std::string(key);
  }
  return {};
}

std::string SimulatorLine(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + value.size() + 2);
  line.append(key).append("=").append(value).append("\n");
  return line;
}

bool AppendSimulatorLine(std::string& text, std::string_view key, std::string_view value, std::string& error) {
  if (value.empty()) return true;
  if (const std::string why = WhyNotFaithful(value); !why.empty()) {
    error = "cannot write the " + std::string(key) + " value on one line: " + why;
    return false;
  }
  text += SimulatorLine(key, value);
  return true;
}

bool SimulatorFileText(const SimulatorExchange& exchange, std::string& text, std::string& error) {
  text.clear();
  // Stops at the first refused value, leaving the lines before it in the text: a bad status text
  // leaves the request body and code lines.
  return AppendSimulatorLine(text, kInputContentKey, exchange.requestBody, error) &&
         AppendSimulatorLine(text, kOutputCodeKey, exchange.code, error) &&
         AppendSimulatorLine(text, kOutputStatusKey, exchange.statusText, error) &&
         AppendSimulatorLine(text, kOutputContentKey, exchange.responseBody, error);
}

std::string SimulatorFilePath(const std::string& dir) {
  return (std::filesystem::path(dir) / SimulatorFileName()).string();
}

bool CheckSimulatorFolder(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code failed;
  if (const fs::file_status folder = fs::status(dir, failed); fs::exists(folder) && !fs::is_directory(folder)) {
    error = dir + " is not a folder";
    return false;
  }
  if (!MakeFolder(dir, error)) return false;
  const std::string path = SimulatorFilePath(dir);
  // The link itself is examined, so a symbolic link to a folder passes: the rename would replace
  // it.
  if (fs::is_directory(fs::symlink_status(path, failed))) {
    error = path + " is a folder";
    return false;
  }
  // A file made and removed again tells what the folder's permissions and its disk allow.
  TemporaryFile probe;
  // The probe is never committed, so its destructor removes it and an existing simulator file
  // stays untouched.
  return probe.Create(path, error);
}

bool WriteSimulatorFile(const std::string& dir, std::string_view text, std::string& error) {
  TemporaryFile file;
  return MakeFolder(dir, error) && file.Create(SimulatorFilePath(dir), error) && file.Write(text, error) &&
         file.Commit(error);
}

bool WriteSimulatorFile(const std::string& dir, const SimulatorExchange& exchange, std::string& error) {
  std::string text;
  // A refused value returns before the folder or the file is touched.
  return SimulatorFileText(exchange, text, error) && WriteSimulatorFile(dir, text, error);
}

}  // namespace qorwire

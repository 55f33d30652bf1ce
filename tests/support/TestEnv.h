// Helpers that tests share: the loaded module, environment variables, temporary folders,
// simulator files and replay.
#pragma once

#include <optional>
#include <string>

#include "QORHvkSimulatorFile.h"

// Loads libQORHvkWeb.so from the build through the platform's loader (once per process).
void LoadHvkWebModule();

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

// Switches the web manager to replay for the life of the object: both switches set (the
// second to `createValue`), the folder variable naming `dir`, or unset with nullopt.
class ScopedReplay {
 public:
  explicit ScopedReplay(std::optional<std::string> dir, const char* createValue = "1");

 private:
  ScopedEnv m_input;
  ScopedEnv m_create;
  ScopedEnv m_folder;
};

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return m_path; }
  // Writes `content` to Path()/name and answers the file's path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string m_path;
};

// The whole content of a file.
std::string ReadFile(const std::string& path);

// Writes `exchange` as the simulator file in `dir` through the one writer; a value that it
// refuses fails the test.
void WriteReplayFile(const std::string& dir, const qorwire::SimulatorExchange& exchange);
// The simulator file's path in `dir`.
std::string SimulatorFilePath(const std::string& dir);

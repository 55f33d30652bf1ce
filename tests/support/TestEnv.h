// Helpers that tests share: the loaded module, environment variables, temporary folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
// The names of what `folder` holds, sorted.
std::vector<std::string> FileNamesIn(const std::string& folder);

/*
 * Provides module loading, environment changes and file helpers. ScopedEnv and TempDir act in
 * their constructors and undo it in their destructors, so their effect ends with the scope.
 */
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "QORObjectModel.h"

void LoadHvkWebModule() {
  std::string error;
  const HRESULT hr = QORObjectModel::LoadModule(QOR_MODULE_DIR "/libQORHvkWeb.so", &error);
  ASSERT_EQ(hr, S_OK) << error;
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
  // Copied before the change, since setenv may invalidate getenv's pointer. An empty m_old means
  // the variable was unset, which differs from set to an empty string.
  if (const char* old = std::getenv(name)) m_old = old;
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (m_old) {
    setenv(m_name.c_str(), m_old->c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qortest-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form reports failure without throwing out of the destructor.
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
  const std::string path = m_path + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << content;
  return path;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FileNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

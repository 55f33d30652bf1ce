/*
 * Carries a file from a fresh name to its final one, in the order Create, Write, Commit. The open
 * descriptor and the temporary path record what is still owed, and the destructor closes and
 * unlinks whatever they still name, so an early return needs no cleanup.
 */
#include "QORHvkTemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

namespace qorwire {

namespace {

constexpr int kAttempts = 16;

std::string RandomHex() {
  std::random_device random;
  char hex[20];
  // Two 8-digit halves and the NUL take 17 of the 20 bytes.
  std::snprintf(hex, sizeof hex, "%08x%08x", random(), random());
  return hex;
}

std::string WriteError(const std::string& path) { return "cannot write " + path + ": " + std::strerror(errno); }

}  // namespace

TemporaryFile::~TemporaryFile() {
  if (m_fd >= 0) close(m_fd);
  if (!m_path.empty()) unlink(m_path.c_str());
}

bool TemporaryFile::Create(const std::string& path, std::string& error) {
  const std::filesystem::path target(path);
  const std::string folder = target.parent_path().string();
  const std::string stem = (target.parent_path() / ("." + target.filename().string() + ".")).string();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string temporary = stem + RandomHex();
    // O_EXCL makes open fail on a name already taken rather than reuse that file.
    m_fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
      m_target = path;
      m_path = temporary;
      return true;
    }
    // Only a name clash is worth another name.
    if (errno != EEXIST) break;
  }
  error = "cannot make a file in " + folder + ": " + std::strerror(errno);
  return false;
}

bool TemporaryFile::Write(std::string_view text, std::string& error) {
  while (!text.empty()) {
    const ssize_t written = write(m_fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = WriteError(m_target);
      return false;
    }
    // A write may take only part: if 4 of 10 bytes go out, the loop sends the other 6.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  // Flushed before Commit, so the rename does not expose data still waiting to reach the disk.
  if (fsync(m_fd) != 0) {
    error = WriteError(m_target);
    return false;
  }
  return true;
}

bool TemporaryFile::Commit(std::string& error) {
  // Given up before close, so the destructor cannot close the descriptor a second time, even when
  // close fails.
  const int fd = std::exchange(m_fd, -1);
  if (close(fd) != 0 || rename(m_path.c_str(), m_target.c_str()) != 0) {
    error = WriteError(m_target);
    return false;
  }
  // An empty path stops the destructor's unlink; after a failed rename it stays set and the
  // temporary file is removed.
  m_path.clear();
  return true;
}

}  // namespace qorwire

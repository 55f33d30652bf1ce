// A file written under a fresh name beside its final place, then renamed into it at once:
// a reader sees the old file or the whole new one, and a failed write leaves the old one.
// Removed again unless it was renamed. Used by one thread.
#pragma once

#include <string>
#include <string_view>

namespace qorwire {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes an empty file ".<name>.<random hex>" beside `path` (DIR/name), with the
  // permissions that the umask leaves. False with `error` when no file can be made there.
  [[nodiscard]] bool Create(const std::string& path, std::string& error);
  // Writes all of `text` and flushes it to the disk.
  [[nodiscard]] bool Write(std::string_view text, std::string& error);
  // Renames the file to `path`, replacing what is there; a symbolic link there is replaced
  // itself, not followed.
  [[nodiscard]] bool Commit(std::string& error);

 private:
  std::string m_target;
  std::string m_path;
  int m_fd = -1;
};

}  // namespace qorwire

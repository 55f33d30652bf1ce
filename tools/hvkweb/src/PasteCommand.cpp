/*
 * Chooses between the short and the full way to name the running program. The bare name is used
 * only if a PATH search, done in the shell's order, ends at the same file.
 */
#include "PasteCommand.h"

#include "ShellQuote.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace hvkweb {

namespace {

constexpr const char* kFallbackName = "hvkweb";

// The file that the shell runs for `name`: the first executable of that name on PATH.
std::filesystem::path FoundOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view dirs = path;
  while (true) {
    const auto colon = dirs.find(':');
    // Without a colon the count is npos, so the last entry is taken whole.
    const std::string_view dir = dirs.substr(0, colon);
    // An empty entry is the working folder.
    const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
    std::error_code failed;
    // A folder can carry the execute bit too, hence the test for a regular file first.
    if (std::filesystem::is_regular_file(candidate, failed) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string ProgramCommand() {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed || self.empty()) return kFallbackName;
  const std::string name = self.filename().string();
  const std::filesystem::path found = FoundOnPath(name);
  // This compares the files, not their paths, so a link on PATH that leads to this program counts.
  if (!found.empty() && std::filesystem::equivalent(found, self, failed)) return ShellWord(name);
  return ShellWord(self.string());
}

}  // namespace hvkweb

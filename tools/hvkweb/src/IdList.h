// The ids that `versions` and `record` ask about: the ID arguments, then the lines of
// an ids file (--ids-from FILE, "-" for stdin).
//
// An ids file holds one id a line; blank lines and lines that begin with "#" are skipped,
// blanks and CR around an id are trimmed. Repeats stay in the list: the version queries
// ask each id once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace hvkweb {

struct IdsOptions {
  std::vector<std::string> arguments;
  // A file's path, "-" for stdin, or empty.
  std::string fromFile;
  // Bound on what is read from it.
  std::uint64_t maxInputBytes = 0;
};

// Adds the ID... arguments, --ids-from and --max-input to `command`, storing into `options`.
void AddIdsOptions(CLI::App& command, IdsOptions& options);

// The ids of an ids file's text, in their order, appended to `ids`. False with `error`
// ("<name>:<line>: ...") at the first line that holds no physical id.
bool ParseIdLines(std::string_view text, const std::string& name, std::vector<std::string>& ids,
                  std::string& error);

// The arguments, then the ids file's ids. Answers kExitOk, or the exit code of the usage
// error that it reported: a file that cannot be read or holds no physical id, or no id at all.
int CollectIds(const IdsOptions& options, std::vector<std::string>& ids);

}  // namespace hvkweb

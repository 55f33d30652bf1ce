// The ids that `versions` and `record` ask about: the ID arguments, then the lines of
// an ids file (--ids-from FILE, "-" for stdin).
//
// An ids file holds one id a line; blank lines and lines that begin with "#" are skipped,
// blanks and CR around an id are trimmed, and a line that the platform does not read as a
// physical id is told on stderr and left out (an export's header line, a note). With
// --ids-from-raw the file's lines go as they are. Repeats stay in the list: the version
// queries ask each id once.
#pragma once

#include <cstddef>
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
  // The file's lines are sent as they are, unchecked.
  bool raw = false;
  // Bound on what is read from it.
  std::uint64_t maxInputBytes = 0;
};

// Adds the ID... arguments, --ids-from, --ids-from-raw and --max-input to `command`,
// storing into `options`.
void AddIdsOptions(CLI::App& command, IdsOptions& options);

// Lines of an ids file that were left out, by number (from 1); the first few are kept with
// their text.
struct LeftOutLines {
  static constexpr std::size_t kShown = 5;
  struct Line {
    std::size_t number;
    std::string text;
  };
  std::vector<Line> shown;
  std::size_t count = 0;
};

// The ids of an ids file's text, in their order, appended to `ids`; unless `raw`, a line
// that holds no physical id is left out and counted in `leftOut`.
void ParseIdLines(std::string_view text, bool raw, std::vector<std::string>& ids, LeftOutLines& leftOut);

// The lines for stderr that tell what was left out of the file `name`: "NAME:LINE: ..." for
// the first ones, then how many more; empty when nothing was.
std::string LeftOutReport(const LeftOutLines& leftOut, const std::string& name);

// The arguments, then the ids file's ids, telling on stderr the lines left out. Answers
// kExitOk, or the exit code of the usage error that it reported: a file that cannot be
// read, or no id at all.
int CollectIds(const IdsOptions& options, std::vector<std::string>& ids);

}  // namespace hvkweb

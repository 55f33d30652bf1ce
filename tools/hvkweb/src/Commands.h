// hvkweb's commands. Each adds its subcommand, with its options, to the application and
// answers the function that runs it once the command line is parsed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "BatchedPopulation.h"
#include "VersionFormats.h"

namespace CLI {
class App;
}

namespace hvkweb {

class ExchangeLog;

struct Command {
  CLI::App* app = nullptr;
  // Answers the exit code.
  std::function<int()> run;
};

Command AddDemoCommand(CLI::App& app);
Command AddVersionsCommand(CLI::App& app);
Command AddRequestCommand(CLI::App& app);
Command AddRecordCommand(CLI::App& app);
Command AddMockServerCommand(CLI::App& app);
Command AddDoctorCommand(CLI::App& app);
// These two describe `app` as it is when they run: add them last.
Command AddCompletionCommand(CLI::App& app);
Command AddManCommand(CLI::App& app);
// Takes the names of the commands already added as the ones it tells of: add it last.
Command AddHelpCommand(CLI::App& app);

// Shared by the commands that ask about versions.
// Asks about `ids`, populating in requests as `batching` says, prints the answers and
// reports a failed population (explained by `log`, or by the simulator file when
// replaying). A replay that answered says so on stderr, and that `server` was not used when
// it is given. A format that draws the ancestor links reads them from the answers `log`
// kept (ExchangeLog::Answers::kKept). Answers kExitOk when the population succeeded, else
// kExitFailed. The table shows the population's code above it when `verbose`.
int PrintVersions(const std::vector<std::string>& ids, VersionFormat format, const ExchangeLog& log,
                  const std::string& server, const BatchPolicy& batching = {}, bool verbose = false);

}  // namespace hvkweb

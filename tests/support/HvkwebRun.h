// Runs the built hvkweb for the tests, apart from the test's own settings.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"

// Runs the built hvkweb, with no HVKWEB_* or replay variable from the test's environment
// unless `env` sets it, stdin from the file `stdinPath`.
ProcessResult RunHvkweb(const std::vector<std::string>& args, const EnvChanges& env = {},
                        const std::string& stdinPath = "/dev/null");
// The same with stderr on a pseudo-terminal, as when a person runs it; stdout stays a pipe.
ProcessResult RunHvkwebOnTerminal(const std::vector<std::string>& args, const EnvChanges& env = {});
// The same with stdout on /dev/full, which refuses every write as a full disk does.
ProcessResult RunHvkwebIntoFullDisk(const std::vector<std::string>& args, const EnvChanges& env = {});
// The same as RunHvkweb under /usr/bin/time, which also tells the program's peak resident set.
ProcessResult RunHvkwebMeasured(const std::vector<std::string>& args, const EnvChanges& env = {});

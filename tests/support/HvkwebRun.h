// Runs the built hvkweb for the tests, apart from the test's own settings.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"

// `env` on top of an environment without the test's HVKWEB_*, NO_COLOR and replay variables:
// what hvkweb runs with here, also when a shell starts it.
EnvChanges HvkwebEnv(const EnvChanges& env = {});
// Runs the built hvkweb in that environment, stdin from the file `stdinPath`.
ProcessResult RunHvkweb(const std::vector<std::string>& args, const EnvChanges& env = {},
                        const std::string& stdinPath = "/dev/null");
// The same with stderr on a pseudo-terminal, as when a person runs it; stdout stays a pipe.
ProcessResult RunHvkwebOnTerminal(const std::vector<std::string>& args, const EnvChanges& env = {});
// The same with stdout on /dev/full, which refuses every write as a full disk does.
ProcessResult RunHvkwebIntoFullDisk(const std::vector<std::string>& args, const EnvChanges& env = {});
// The same as RunHvkweb under /usr/bin/time, which also tells the program's peak resident set.
ProcessResult RunHvkwebMeasured(const std::vector<std::string>& args, const EnvChanges& env = {});

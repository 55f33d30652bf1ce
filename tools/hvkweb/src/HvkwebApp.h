// The hvkweb program as a function, so that tests can drive it in-process too.
#pragma once

namespace hvkweb {

// Parses the command line, runs the chosen command and answers the exit code:
// 0 success, 1 the command failed, 2 a usage error.
int RunHvkweb(int argc, char** argv);

}  // namespace hvkweb

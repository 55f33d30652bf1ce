// Usage errors about a command or an option that does not exist, with the nearest name
// that does ("did you mean 'versions'?").
#pragma once

#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace hvkweb {

// What to tell a person when parsing `app`'s command line failed on an argument that names
// no command or option, such as "versions has no option '--formt'; did you mean
// '--format'?". Empty when the error has another cause.
std::string DescribeUnknownArgument(const CLI::App& app);

}  // namespace hvkweb

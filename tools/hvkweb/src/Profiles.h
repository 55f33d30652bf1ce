// Servers kept by name in the configuration file, picked with --profile NAME or
// HVKWEB_PROFILE; what the command line or the environment gives wins over them.
#pragma once

#include <cstddef>
#include <string>

namespace CLI {
class App;
}

namespace hvkweb {

struct ConnectionOptions;

// One named server of the file; an empty text or a zero batch: the profile leaves it unsaid.
struct Profile {
  std::string server;
  std::string securityContext;
  std::string caBundle;
  std::string cookieFile;
  std::string proxy;
  std::size_t batch = 0;
};

// $XDG_CONFIG_HOME/hvkweb/config.toml, else ~/.config/hvkweb/config.toml.
std::string ConfigFilePath();

// Reads profile `name` of the file at `path`. False with `error` naming the file (and the
// line and column where it has one) when the file is missing, not TOML, holds a key or a type
// that no profile takes, or has no such profile. `warning` tells of a file that others may read
// while it holds a secret, or stays empty.
[[nodiscard]] bool ReadProfile(const std::string& path, const std::string& name, Profile& profile,
                               std::string& error, std::string& warning);

// Adds --profile NAME (HVKWEB_PROFILE) to `command`, which already has the connection options:
// once parsed, the profile fills those that neither the command line nor the environment gave.
// A bad file is a usage error of the command.
void AddProfileOption(CLI::App& command, ConnectionOptions& options);

}  // namespace hvkweb

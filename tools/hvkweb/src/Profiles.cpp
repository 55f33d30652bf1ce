/*
 * Fills connection options that were not given from a named table of a TOML file. AddProfileOption
 * registers --profile and a callback that runs after parsing; the callback calls ReadProfile and
 * then Fill for each text option. ReadProfile finds the table, and ReadProfileTable checks each
 * key against TextKeys or the batch key. Problems travel back as text with their place in the
 * file, and only the callback turns them into an exception.
 */
#include "Profiles.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "CliChecks.h"
#include "ConnectionOptions.h"
#include "NearestName.h"
#include "QORGetEnv.h"

namespace hvkweb {

namespace {

std::string Home() {
  const char* home = QORGetEnv("HOME");
  // An unset HOME gives an empty string; a std::string must not be built from a null pointer.
  return home != nullptr ? home : "";
}

// "~/x" as a shell reads it, for the file names a profile gives.
std::string ExpandHome(const std::string& path) {
  // Only "~" and "~/" are expanded; "~user/x" stays as it is. Dropping just the tilde keeps the
  // slash: with HOME=/home/a, "~/ca.pem" becomes "/home/a/ca.pem".
  if (path == "~") return Home();
  return path.starts_with("~/") ? Home() + path.substr(1) : path;
}

// A text key of a profile: where it goes, how it is checked, whether "~/" opens it.
struct TextKey {
  const char* name;
  // The member pointer lets ReadTextKey store any of the keys without a branch for each.
  std::string Profile::*field;
  std::function<CLI::Validator()> check;
  bool path;
};

// The keys that ReadKey accepts and the error messages list. A new one needs a Fill call in
// AddProfileOption as well, or its value is read and checked but never used; one that holds a
// secret also belongs in HoldsSecret.
const std::vector<TextKey>& TextKeys() {
  static const std::vector<TextKey> keys = {
      {"server", &Profile::server, ServerUrlCheck, false},
      {"security-context", &Profile::securityContext, HeaderValueCheck, false},
      {"cacert", &Profile::caBundle, ReadableFileCheck, true},
      {"cookie-file", &Profile::cookieFile, ReadableFileCheck, true},
      {"proxy", &Profile::proxy, ProxyUrlCheck, false},
  };
  return keys;
}

constexpr const char* kBatchKey = "batch";

std::vector<std::string> KeyNames() {
  std::vector<std::string> names;
  for (const TextKey& key : TextKeys()) names.emplace_back(key.name);
  names.emplace_back(kBatchKey);
  return names;
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// "FILE:LINE:COLUMN: " where the node has a place, else "FILE: ".
std::string Where(const std::string& path, const toml::source_region& source) {
  if (source.begin.line == 0) return path + ": ";
  return path + ":" + std::to_string(source.begin.line) + ":" + std::to_string(source.begin.column) + ": ";
}

std::string DidYouMean(std::string_view typed, const std::vector<std::string>& names) {
  // For "sever" the nearest key is "server": one edit, fewer than a third of its 6 letters, so it
  // is suggested.
  const std::string nearest = NearestName(typed, names);
  return nearest.empty() ? std::string() : " (did you mean '" + nearest + "'?)";
}

bool ReadTextKey(const TextKey& key, const toml::node& node, Profile& profile, std::string& problem) {
  const std::optional<std::string> text = node.value_exact<std::string>();
  // Takes a TOML string only, without conversion: `server = 5` is refused rather than read as "5".
  if (!text) {
    problem = std::string("'") + key.name + "' takes a string";
    return false;
  }
  // Expanded before the check, since ReadableFileCheck must see the real path, not the tilde.
  std::string value = key.path ? ExpandHome(*text) : *text;
  // A CLI11 validator answers an empty string when it accepts the value, else the reason for
  // refusing it.
  if (std::string refused = key.check()(value); !refused.empty()) {
    problem = std::string("'") + key.name + "': " + refused;
    return false;
  }
  profile.*key.field = std::move(value);
  return true;
}

bool ReadBatch(const toml::node& node, Profile& profile, std::string& problem) {
  const std::optional<std::int64_t> batch = node.value_exact<std::int64_t>();
  // The lower bound is checked before the cast to an unsigned type, in which -1 would become a
  // huge number. A float such as 10.0 is refused too.
  if (!batch || *batch < 1) {
    problem = std::string("'") + kBatchKey + "' takes a whole number of at least 1";
    return false;
  }
  profile.batch = static_cast<std::size_t>(*batch);
  return true;
}

// Reads `node` as the key `name` into `profile`; false with `problem` for a bad value, or
// with `problem` empty for a key that no profile takes.
bool ReadKey(std::string_view name, const toml::node& node, Profile& profile, std::string& problem) {
  if (name == kBatchKey) return ReadBatch(node, profile, problem);
  for (const TextKey& text : TextKeys()) {
    if (name == text.name) return ReadTextKey(text, node, profile, problem);
  }
  return false;
}

// Checks every key of `table` and reads them into `profile`.
bool ReadProfileTable(const std::string& path, const toml::table& table, Profile& profile, std::string& error) {
  for (const auto& [key, node] : table) {
    // New for each key, because ReadKey marks an unknown key by returning false and leaving this
    // empty.
    std::string problem;
    if (ReadKey(key.str(), node, profile, problem)) continue;
    if (!problem.empty()) {
      error = Where(path, node.source()) + problem;
      return false;
    }
    // Points at the key itself, while a bad value is reported at the place of the value.
    error = Where(path, key.source()) + "unknown key '" + std::string(key.str()) + "'" +
            DidYouMean(key.str(), KeyNames()) + "; a profile takes " + JoinedNames(KeyNames());
    return false;
  }
  return true;
}

// Whether some profile keeps what only its owner should read.
bool HoldsSecret(const toml::table& profiles) {
  // Looks at every profile, not just the chosen one, since the file's permissions cover them all.
  // The mere presence of a key counts, whatever its value.
  for (const auto& [name, node] : profiles) {
    const toml::table* table = node.as_table();
    if (table != nullptr && (table->contains("cookie-file") || table->contains("security-context"))) return true;
  }
  return false;
}

bool ReadableByOthers(const std::string& path) {
  struct stat status {};
  // Mode 0640 keeps the group's read bit and answers true; 0600 answers false. A file that cannot
  // be examined answers false as well.
  return stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

// The [profiles] table, checked to hold only tables; nullptr with `error` else.
const toml::table* ProfilesTable(const std::string& path, const toml::table& root, std::string& error) {
  for (const auto& [key, node] : root) {
    if (key.str() == "profiles") continue;
    error = Where(path, key.source()) + "unknown key '" + std::string(key.str()) + "'; the file holds [profiles.NAME] tables";
    return nullptr;
  }
  // Static because its address is returned and must outlive the call. A file without profiles thus
  // passes here, and ReadProfile then reports that it holds none.
  static const toml::table kNone;
  const toml::node* node = root.get("profiles");
  if (node == nullptr) return &kNone;
  const toml::table* profiles = node->as_table();
  if (profiles == nullptr) {
    error = Where(path, node->source()) + "'profiles' must be a table of [profiles.NAME] tables";
    return nullptr;
  }
  // After this check, a failed lookup of a table in ReadProfile can only mean that the name is
  // missing.
  for (const auto& [name, entry] : *profiles) {
    if (entry.is_table()) continue;
    error = Where(path, entry.source()) + "profile '" + std::string(name.str()) + "' must be a table";
    return nullptr;
  }
  return profiles;
}

std::vector<std::string> ProfileNames(const toml::table& profiles) {
  std::vector<std::string> names;
  for (const auto& [name, node] : profiles) names.emplace_back(name.str());
  return names;
}

}  // namespace

std::string ConfigFilePath() {
  const char* config = QORGetEnv("XDG_CONFIG_HOME");
  // A relative value is to be ignored, as the base directory rules say.
  const std::string base = config != nullptr && config[0] == '/' ? std::string(config) : Home() + "/.config";
  return base + "/hvkweb/config.toml";
}

// On false, `profile` may be partly filled and must not be used. `warning` is independent of the
// result: it can be set although the read fails later.
bool ReadProfile(const std::string& path, const std::string& name, Profile& profile, std::string& error,
                 std::string& warning) {
  struct stat status {};
  // Looked at before parsing, so that a missing file gets a message that names the wanted profile.
  if (stat(path.c_str(), &status) != 0) {
    error = "no configuration file " + path + " to take profile '" + name + "' from";
    return false;
  }
  toml::table root;
  try {
    root = toml::parse_file(path);
  } catch (const toml::parse_error& parseError) {
    error = Where(path, parseError.source()) + std::string(parseError.description());
    return false;
  }
  // Points into `root` (or to the static empty table), so `root` must live as long as the table is
  // read.
  const toml::table* profiles = ProfilesTable(path, root, error);
  if (profiles == nullptr) return false;
  // Comes before the lookup, so the warning is given even when the profile name is wrong.
  if (HoldsSecret(*profiles) && ReadableByOthers(path))
    warning = "hvkweb: warning: " + path +
              " can be read by others and holds a security context or names a cookie file (chmod 600 it)\n";
  const toml::table* table = profiles->get_as<toml::table>(name);
  if (table == nullptr) {
    const std::vector<std::string> names = ProfileNames(*profiles);
    error = path + ": no profile '" + name + "'" + DidYouMean(name, names) +
            (names.empty() ? "; it holds none" : "; it holds " + JoinedNames(names));
    return false;
  }
  // Starts from defaults, so that nothing the caller left in `profile` mixes with this table.
  profile = Profile{};
  return ReadProfileTable(path, *table, profile, error);
}

namespace {

// `target` takes the profile's `value` unless `option` was given.
void Fill(const CLI::App& command, const char* option, std::string& target, const std::string& value) {
  // CLI11 counts a value taken from the environment like one typed, so both win over the profile.
  // An empty value means that the profile lacks the key. `option` must be registered on `command`,
  // or get_option throws.
  if (value.empty() || command.get_option(option)->count() > 0) return;
  target = value;
}

}  // namespace

// The callback keeps references to `command` and `options`, so both must outlive the parsing.
// Every option named in the Fill calls must be on the command by the time it runs.
void AddProfileOption(CLI::App& command, ConnectionOptions& options) {
  command
      .add_option("--profile", options.profile,
                  "A server named in $XDG_CONFIG_HOME/hvkweb/config.toml (default ~/.config/hvkweb/config.toml) "
                  "as [profiles.NAME] with server, security-context, cacert, cookie-file, proxy, batch; options "
                  "and environment variables win over it")
      ->envname("HVKWEB_PROFILE")
      ->check(PlainTextCheck())
      ->type_name("NAME");
  // Runs once the command line and the environment are read, so each knows what they gave.
  command.final_callback([&command, &options] {
    if (options.profile.empty()) return;
    Profile profile;
    std::string error;
    std::string warning;
    const bool read = ReadProfile(ConfigFilePath(), options.profile, profile, error, warning);
    // Written before the throw below, which would otherwise swallow the warning.
    if (!options.verbosity.quiet) std::cerr << warning << std::flush;
    if (!read) throw CLI::ValidationError("--profile", error);
    Fill(command, "--server", options.server, profile.server);
    Fill(command, "--security-context", options.securityContext, profile.securityContext);
    Fill(command, "--cacert", options.caBundle, profile.caBundle);
    Fill(command, "--cookie-file", options.cookieFile, profile.cookieFile);
    Fill(command, "--proxy", options.proxy, profile.proxy);
    // Copied without a look at what was given, unlike the values above, and into a field of its
    // own, so this line settles no precedence.
    options.profileBatch = profile.batch;
  });
}

}  // namespace hvkweb

/*
 * Ties the serving options to the command line in both directions. AddServeOptions binds each
 * option to a field of the settings, which parsing then fills; ServeArguments writes settings back
 * as arguments that such a command can parse. Both use the same name constants, so an option added
 * to one usually needs its counterpart in the other.
 */
#include "ServeOptions.h"

#include <CLI/CLI.hpp>

#include <string>
#include <type_traits>

#include "ContentCoding.h"

namespace mockplm {

namespace {

constexpr const char* kHost = "--host";
constexpr const char* kPort = "--port";
constexpr const char* kUri = "--uri";
constexpr const char* kData = "--data";
constexpr const char* kContext = "--security-context";
constexpr const char* kCert = "--cert";
constexpr const char* kKey = "--key";
constexpr const char* kNoCompress = "--no-compress";
constexpr const char* kRate = "--rate";
constexpr const char* kDelay = "--delay";
constexpr const char* kMaxHeader = "--max-header-bytes";
constexpr const char* kMaxBody = "--max-body-bytes";
constexpr const char* kReadTimeout = "--read-timeout";
constexpr const char* kMaxConnections = "--max-connections";
constexpr const char* kMaxSessions = "--max-sessions";

// The options keep references to the fields of `options`, which must therefore outlive the parsing
// of `command`.
void AddLimitOptions(CLI::App& command, Options& options) {
  // AsSizeValue(false) takes a plain byte count or one with a unit, and counts a kilobyte as 1024
  // bytes: "64KB" stores 65536.
  command.add_option(kMaxHeader, options.maxHeaderBytes, "Answer 431 to a request whose line and header fields pass this")
      ->transform(CLI::AsSizeValue(false))
      ->type_name("BYTES")
      ->capture_default_str();
  command.add_option(kMaxBody, options.maxBodyBytes, "Answer 413 to a request body longer than this; 0: no limit")
      ->transform(CLI::AsSizeValue(false))
      ->type_name("BYTES")
      ->capture_default_str();
  // From 1 ms to one hour; 0 is refused, so it cannot be used to mean no timeout.
  command
      .add_option(kReadTimeout, options.readTimeoutMs,
                  "Give up on a client whose request's head takes longer than this (408), or that stalls in its body")
      ->check(CLI::Range(1, 3600 * 1000))
      ->type_name("MS")
      ->capture_default_str();
  command.add_option(kMaxConnections, options.maxConnections, "Serve at most this many connections at once")
      ->check(CLI::Range(1, 4096))
      ->capture_default_str();
  // From 1 to 16777216. The bounds are written as std::size_t so that Range compares in the
  // field's own type.
  command.add_option(kMaxSessions, options.maxSessions, "Keep at most this many sessions, dropping the oldest")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 24))
      ->capture_default_str();
}

}  // namespace

// Binds to `settings` by reference, so it must stay alive and in place until the command is
// parsed. The values it holds now are the defaults, and capture_default_str shows them in the
// help, so any change to them belongs before this call.
void AddServeOptions(CLI::App& command, ServeSettings& settings) {
  Options& options = settings.options;
  command.add_option(kHost, options.host, "Address to listen on (loopback unless told otherwise)")->capture_default_str();
  command.add_option(kPort, options.port, "Port to listen on; 0 picks a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  // Kept as a path in the settings: parsing does not load the file into options.dataset.
  command
      .add_option(kData, settings.dataFile,
                  "JSON file of version graphs, {\"graphs\":[{\"vid\":..,\"versions\":[..]}]}; "
                  "the bundled sample otherwise")
      ->type_name("FILE");
  command.add_option(kUri, options.uri, "URI of the server application")->capture_default_str();
  command.add_option(kContext, options.securityContext, "The SecurityContext to accept")->capture_default_str();
  command.add_option(kCert, options.certFile, "PEM certificate: serve https (with --key)")->type_name("FILE");
  command.add_option(kKey, options.keyFile, "PEM private key of --cert")->type_name("FILE");
  // Sets settings.noCompress and leaves options.compress as it was. The help text takes its
  // quality and level from the constants, so it follows them when they change.
  command.add_flag(kNoCompress, settings.noCompress,
                   "Send every answer as it is, whatever the request accepts; otherwise answers of 64 bytes or more "
                   "go compressed as they are sent: Brotli at quality " +
                       std::to_string(kBrotliQuality) + " when the request accepts br, else gzip at level " +
                       std::to_string(kGzipLevel));
  // Zero passes the check because it means no pacing; a negative rate is refused during parsing.
  command.add_option(kRate, options.bytesPerSecond, "Send each answer's body at this many bytes a second; 0: at once")
      ->check(CLI::NonNegativeNumber)
      ->type_name("BYTES_PER_S")
      ->capture_default_str();
  command.add_option(kDelay, options.delayMs, "Wait this many milliseconds before each answer")
      ->check(CLI::Range(0, 3600 * 1000))
      ->type_name("MS")
      ->capture_default_str();
  AddLimitOptions(command, options);
}

// Reads only the settings, so options.compress, requiredGraphBody, recordRequests and the loaded
// dataset do not appear in the result.
std::vector<std::string> ServeArguments(const ServeSettings& settings) {
  const Options& options = settings.options;
  std::vector<std::string> arguments;
  // One word each, so that no value is taken for an option, whatever it begins with.
  const auto add = [&arguments](const char* name, const auto& value) {
    // Must be decided at compile time: std::to_string does not accept a string, and a number
    // cannot be appended as text. Port 8080 becomes "--port=8080".
    if constexpr (std::is_convertible_v<decltype(value), const std::string&>) {
      arguments.push_back(std::string(name) + "=" + value);
    } else {
      arguments.push_back(std::string(name) + "=" + std::to_string(value));
    }
  };
  // These are written even when they equal the defaults, so the receiving program does not depend
  // on its own defaults being the same.
  add(kHost, options.host);
  add(kPort, options.port);
  add(kUri, options.uri);
  add(kContext, options.securityContext);
  add(kRate, options.bytesPerSecond);
  add(kDelay, options.delayMs);
  // Sizes go as plain byte counts, such as 65536, which AsSizeValue reads back without a unit.
  add(kMaxHeader, options.maxHeaderBytes);
  add(kMaxBody, options.maxBodyBytes);
  add(kReadTimeout, options.readTimeoutMs);
  add(kMaxConnections, options.maxConnections);
  add(kMaxSessions, options.maxSessions);
  // An empty path means the option was not given, so it is left out rather than passed as an empty
  // value.
  if (!settings.dataFile.empty()) add(kData, settings.dataFile);
  if (!options.certFile.empty()) add(kCert, options.certFile);
  if (!options.keyFile.empty()) add(kKey, options.keyFile);
  // A flag: its presence alone turns it on, so it carries no value.
  if (settings.noCompress) arguments.emplace_back(kNoCompress);
  return arguments;
}

}  // namespace mockplm

/*
 * Adds the mock-server subcommand. Parsing writes straight into a shared options record; running
 * it loads the version graphs, serves until a signal stops the server and turns the outcome into
 * an exit code. The dataset is loaded before serving starts, so a data file that cannot be loaded
 * ends the command first. MockServerUrl builds the address that is printed once the server
 * listens.
 */
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <memory>

#include "CliChecks.h"
#include "Commands.h"
#include "Errors.h"
#include "MockPlmServer.h"
#include "PacingOptions.h"
#include "ServeUntilSignal.h"

namespace hvkweb {

namespace {

struct MockServerOptions {
  mockplm::Options server;
  std::string dataFile;
  bool noCompress = false;
};

int Serve(MockServerOptions& options) {
  // The flag is negative and the server's setting positive, so it is turned round here, after
  // parsing and before the server sees its options.
  options.server.compress = !options.noCompress;
  try {
    options.server.dataset = mockplm::LoadDatasetOrSample(options.dataFile);
  } catch (const std::exception& error) {
    return ReportError(kExitFailed, error.what(), E_FAIL);
  }

  const bool served = mockplm::ServeUntilSignal(options.server, [](const mockplm::MockPlmServer& server) {
    std::cout << "listening on " << MockServerUrl(server) << std::endl;
  });
  if (!served) {
    return ReportError(kExitFailed,
                       "cannot listen on " + options.server.host + ":" + std::to_string(options.server.port),
                       E_FAIL);
  }
  return kExitOk;
}

}  // namespace

// Trims the slashes at both ends of the uri and joins it to the origin with one: "/internal/" and
// "internal" both give the origin followed by "/internal". An empty uri leaves the origin with a
// closing slash.
std::string MockServerUrl(const mockplm::MockPlmServer& server) {
  std::string_view uri = server.GetOptions().uri;
  while (uri.starts_with('/')) uri.remove_prefix(1);
  while (uri.ends_with('/')) uri.remove_suffix(1);
  return server.Origin() + "/" + std::string(uri);
}

Command AddMockServerCommand(CLI::App& app) {
  // CLI11 keeps references to these fields and fills them when it parses, after this function has
  // returned. The returned function's copy of the pointer keeps the record alive until then.
  auto options = std::make_shared<MockServerOptions>();
  mockplm::Options& server = options->server;
  CLI::App* command = app.add_subcommand(
      "mock-server", "Serve the mock PLM server (CSRF and version-graph resources) until SIGINT or SIGTERM");
  command->add_option("--host", server.host, "Address to listen on (loopback unless told otherwise)")
      ->capture_default_str();
  command->add_option("--port", server.port, "Port to listen on; 0 picks a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  command
      ->add_option("--data", options->dataFile,
                   "JSON file of version graphs, {\"graphs\":[{\"vid\":..,\"versions\":[..]}]}; "
                   "the bundled sample otherwise")
      ->check(ExistingFileCheck())
      ->type_name("FILE");
  command->add_option("--uri", server.uri, "URI of the server application")->capture_default_str();
  command->add_option("--security-context", server.securityContext, "The SecurityContext to accept")
      ->capture_default_str();
  command->add_option("--cert", server.certFile, "PEM certificate: serve https (with --key)")
      ->check(ExistingFileCheck())
      ->type_name("FILE");
  command->add_option("--key", server.keyFile, "PEM private key of --cert")
      ->check(ExistingFileCheck())
      ->type_name("FILE");
  command->add_flag("--no-compress", options->noCompress, "Send every answer as it is, whatever the request accepts");
  mockplm::AddPacingOptions(*command, server);
  return {command, [options] { return Serve(*options); }};
}

}  // namespace hvkweb

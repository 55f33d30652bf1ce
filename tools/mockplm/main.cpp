// mockplm: serves the mock PLM server until SIGINT or SIGTERM.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "MockPlmServer.h"
#include "PacingOptions.h"
#include "ServeUntilSignal.h"

// Exits with 1 when the data cannot be loaded or the server cannot listen, and with 0 after a stop
// signal.
int main(int argc, char** argv) {
  mockplm::Options options;
  std::string dataFile;
  CLI::App app("A mock PLM server: the CSRF and version-graph resources, on loopback by default.");
  app.add_option("--host", options.host, "Address to listen on")->capture_default_str();
  app.add_option("--port", options.port, "Port to listen on; 0 picks a free one")->capture_default_str();
  app.add_option("--uri", options.uri, "URI of the server application")->capture_default_str();
  app.add_option("--data", dataFile, "JSON file of version graphs; the built-in sample otherwise");
  app.add_option("--security-context", options.securityContext, "The SecurityContext to accept")
      ->capture_default_str();
  app.add_option("--cert", options.certFile, "PEM certificate: serve HTTPS (with --key)");
  app.add_option("--key", options.keyFile, "PEM private key of --cert");
  bool noCompress = false;
  app.add_flag("--no-compress", noCompress, "Send every answer as it is, whatever the request accepts");
  // Options must all be registered before the parse below, and `options` must still hold its
  // defaults here for the help text to show them.
  mockplm::AddPacingOptions(app, options);
  // This macro returns from main itself on a bad argument or after printing the help.
  CLI11_PARSE(app, argc, argv);
  options.compress = !noCompress;

  try {
    options.dataset = mockplm::LoadDatasetOrSample(dataFile);
  } catch (const std::exception& error) {
    std::cerr << "mockplm: " << error.what() << '\n';
    return 1;
  }

  const bool served = mockplm::ServeUntilSignal(options, [&options](const mockplm::MockPlmServer& server) {
    // Adds a missing leading slash for display only: "app" is shown as "/app", while `options.uri`
    // stays as given.
    const std::string uri = options.uri.empty() || options.uri.front() == '/' ? options.uri : "/" + options.uri;
    // Origin comes from the running server, as port 0 names no real port. std::endl flushes, so a
    // reader of a pipe sees the line before the wait begins.
    std::cout << "listening on " << server.Origin() << uri << std::endl;
  });
  if (!served) {
    std::cerr << "mockplm: cannot listen on " << options.host << ":" << options.port << '\n';
    return 1;
  }
  return 0;
}

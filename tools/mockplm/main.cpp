// mockplm: serves the mock PLM server until SIGINT or SIGTERM.
#include <CLI/CLI.hpp>
#include <malloc.h>

#include <exception>
#include <iostream>

#include "ListenFailure.h"
#include "MockPlmServer.h"
#include "ServeOptions.h"
#include "ServeUntilSignal.h"

namespace {

// The URL that reaches the server's application, as a client's --server takes it.
std::string ApplicationUrl(const mockplm::MockPlmServer& server) {
  std::string_view uri = server.GetOptions().uri;
  while (uri.starts_with('/')) uri.remove_prefix(1);
  while (uri.ends_with('/')) uri.remove_suffix(1);
  return server.Origin() + "/" + std::string(uri);
}

}  // namespace

int main(int argc, char** argv) {
  // Each worker would get a heap arena of its own and keep there the freed bodies it served,
  // so the program's memory would grow with the number of workers that ever ran.
  mallopt(M_ARENA_MAX, 2);
  mockplm::ServeSettings settings;
  CLI::App app("A mock PLM server: the CSRF and version-graph resources, on loopback by default.");
  mockplm::AddServeOptions(app, settings);
  CLI11_PARSE(app, argc, argv);
  mockplm::Options& options = settings.options;
  options.compress = !settings.noCompress;

  try {
    options.dataset = mockplm::LoadDatasetOrSample(settings.dataFile);
  } catch (const std::exception& error) {
    std::cerr << "mockplm: " << error.what() << '\n';
    return 1;
  }

  const bool served = mockplm::ServeUntilSignal(options, [](const mockplm::MockPlmServer& server) {
    std::cout << "listening on " << ApplicationUrl(server) << std::endl;
  });
  if (!served) {
    const std::string reason = mockplm::ListenFailureReason(options.host, options.port);
    std::cerr << "mockplm: cannot listen on " << options.host << ":" << options.port << (reason.empty() ? "" : ": ")
              << reason << '\n';
    return 1;
  }
  return 0;
}

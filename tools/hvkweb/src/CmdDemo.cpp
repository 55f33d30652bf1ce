#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "MockServerProcess.h"
#include "PasteCommand.h"
#include "QORHvkWireFormat.h"
#include "ServeOptions.h"
#include "Session.h"
#include "ShellQuote.h"
#include "Verbosity.h"

namespace hvkweb {

namespace {

// Far more than the server needs to start; a server that says nothing by then is not coming.
constexpr std::chrono::seconds kServerStartBound{10};

// The last version of every graph: a chain's tip, a copy, a version alone.
std::vector<std::string> SampleIds(const mockplm::Dataset& dataset) {
  // A graph without versions is skipped, since back() on an empty list is undefined.
  std::vector<std::string> ids;
  for (const mockplm::Graph& graph : dataset.graphs) {
    if (!graph.versions.empty()) ids.push_back(graph.versions.back().id);
  }
  return ids;
}

// Every id brings its own leading space, so the result can be put straight behind a command, and
// no ids add nothing.
std::string Joined(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += " " + ShellWord(id);
  return text;
}

void PrintNextSteps(const std::string& program, const std::string& securityContext,
                    const std::vector<std::string>& ids) {
  // The port has to match the one given to mock-server in the text below.
  const std::string ask = "  " + program +
                          " versions --server http://127.0.0.1:8080/plm --security-context " +
                          ShellWord(securityContext);
  std::cout << "\nThe server is gone with the demo. To ask one that stays, start it and ask again:\n"
            << "  " << program << " mock-server --port 8080 &\n"
            << ask << " --format json" << Joined(ids) << "\n"
            << ask << " --format svg" << Joined(ids) << " > versions.svg\n"
            << ask << " --format dot" << Joined(ids) << " | dot -Tpng -o versions.png\n";
}

int RunDemo(const Verbosity& verbosity) {
  // The demo asks its own server, whatever replay the environment selects.
  for (const char* name : qorwire::kReplayVariables) unsetenv(name);

  // The server's own program, told to serve its sample on a free loopback port.
  const mockplm::ServeSettings settings;
  MockServerProcess server;
  std::string error;
  if (!server.Start(mockplm::ServeArguments(settings), true, error)) return ReportError(kExitFailed, error, E_FAIL);
  constexpr std::string_view kListening = "listening on ";
  const std::string line = server.ReadLine(kServerStartBound).value_or("");
  if (!line.starts_with(kListening))
    return ReportError(kExitFailed, "cannot start the mock PLM server on loopback", E_FAIL);

  const mockplm::Dataset sample = mockplm::SampleDataset();
  ConnectionOptions connection;
  connection.server = line.substr(kListening.size());
  connection.securityContext = settings.options.securityContext;
  ExchangeLog log(verbosity);
  Session session;
  if (const int opened = session.Open(connection); opened != kExitOk) return opened;

  const std::vector<std::string> ids = SampleIds(sample);
  const std::string program = ProgramCommand();
  std::cout << "A mock PLM server with " << sample.graphs.size()
            << " version graphs listens on " << connection.server << ".\n\n"
            << "$ " << program << " versions --server " << connection.server << " --security-context "
            << ShellWord(connection.securityContext) << Joined(ids) << "\n";
  const int answered = PrintVersions(ids, VersionFormat::kTable, log, connection.server, {}, verbosity.verbose);
  PrintNextSteps(program, connection.securityContext, ids);
  return answered;
}

}  // namespace

Command AddDemoCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "demo", "Start the mock PLM server on a free loopback port and ask it about a few sample versions");
  // Shared with the callback, because the options are parsed into it after this function has
  // returned.
  auto verbosity = std::make_shared<Verbosity>();
  AddVerbosityOptions(*command, *verbosity);
  return {command, [verbosity] { return RunDemo(*verbosity); }};
}

}  // namespace hvkweb

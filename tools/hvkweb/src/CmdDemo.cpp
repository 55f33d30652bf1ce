/*
 * Runs a demonstration without any outside server: it starts a mock PLM server in this process,
 * opens a session to it and prints the versions it answers with. The command line shown is built
 * from the same server address, security context and ids that the session uses. It ends with
 * commands to copy for a server that keeps running.
 */
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "MockPlmServer.h"
#include "PasteCommand.h"
#include "QORHvkWireFormat.h"
#include "Session.h"
#include "ShellQuote.h"
#include "Verbosity.h"

namespace hvkweb {

namespace {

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

  // These options are read again after the start, for the security context and the sample ids.
  mockplm::Options serverOptions;
  serverOptions.dataset = mockplm::SampleDataset();
  mockplm::MockPlmServer server(serverOptions);
  if (!server.Start())
    return ReportError(kExitFailed, "cannot start the mock PLM server on loopback", E_FAIL);

  ConnectionOptions connection;
  connection.server = MockServerUrl(server);
  connection.securityContext = serverOptions.securityContext;
  ExchangeLog log(verbosity);
  Session session;
  if (const int opened = session.Open(connection); opened != kExitOk) return opened;

  const std::vector<std::string> ids = SampleIds(serverOptions.dataset);
  const std::string program = ProgramCommand();
  std::cout << "A mock PLM server with " << serverOptions.dataset.graphs.size()
            << " version graphs listens on " << connection.server << ".\n\n"
            << "$ " << program << " versions --server " << connection.server << " --security-context "
            << ShellWord(connection.securityContext) << Joined(ids) << "\n";
  // The result is kept until the end, so the next steps are printed even when the question failed,
  // and the exit code still tells.
  const int answered = PrintVersions(ids, VersionFormat::kTable, log, connection.server);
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

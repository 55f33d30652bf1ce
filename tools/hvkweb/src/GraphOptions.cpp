#include "GraphOptions.h"

#include <CLI/CLI.hpp>

#include "ConnectionOptions.h"

namespace hvkweb {

namespace {

// One command runs in a process: its options are the process's bounds.
std::size_t g_maxNodes = kDefaultMaxNodes;
const ConnectionOptions* g_connection = nullptr;

}  // namespace

void AddGraphOptions(CLI::App& command, const ConnectionOptions& connection) {
  g_connection = &connection;
  command
      .add_option("--max-nodes", g_maxNodes,
                  "Largest graph drawn as SVG, in nodes and in edges each; larger ones want --format dot")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30))
      ->type_name("N")
      ->capture_default_str();
}

GraphLimits DrawingLimits() { return {g_maxNodes, g_connection != nullptr ? g_connection->maxTimeSeconds : 0}; }

}  // namespace hvkweb

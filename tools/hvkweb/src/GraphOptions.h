// The bounds on drawing a graph as SVG, set on the command line: how large the graph may
// be (--max-nodes) and how long its layout may take (--max-time, 0: no bound). Graphviz
// lays a graph out in time that grows much faster than the graph, and cannot be stopped
// from inside, so both are checked before and while it works.
#pragma once

#include <cstddef>

namespace CLI {
class App;
}

namespace hvkweb {

struct ConnectionOptions;

inline constexpr std::size_t kDefaultMaxNodes = 5000;

struct GraphLimits {
  // Bound on the nodes, and on the edges, of a graph drawn.
  std::size_t maxNodes = kDefaultMaxNodes;
  // Bound on drawing it, in seconds; 0: none.
  double maxSeconds = 0;
};

// Adds --max-nodes to `command`. While the command runs, drawing takes its bounds from it
// and from the --max-time of `connection`, which must outlive the command.
void AddGraphOptions(CLI::App& command, const ConnectionOptions& connection);

// The bounds of the command that runs; the defaults when none set them.
GraphLimits DrawingLimits();

}  // namespace hvkweb

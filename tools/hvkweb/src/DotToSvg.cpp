/*
 * Reads a DOT text into a Graphviz graph, refuses it when it is too large, then lays it out and
 * renders it to SVG, in this process or in a child with a time limit. Graphviz reports errors only
 * through a process-wide callback, so a MessageCollector gathers them in g_messages for the length
 * of one drawing. Owners built on scope free things in the order Graphviz needs: render data,
 * layout, graph, and last the error handler.
 */
#include "DotToSvg.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <cstdio>
#include <memory>

#include "ChildAnswer.h"

namespace hvkweb {

namespace {

// Graphviz reports through a plain function; the messages of the current drawing land here.
std::string g_messages;

// Appends, because Graphviz may hand over one message in several pieces.
int KeepMessage(char* message) {
  g_messages += message;
  return 0;
}

// Collects Graphviz's messages instead of printing them, while it lives.
class MessageCollector {
 public:
  // The handler that was set before is kept and put back by the destructor. Old text and
  // Graphviz's error level are cleared, so that Why quotes this drawing alone.
  MessageCollector() : m_previous(agseterrf(KeepMessage)) {
    g_messages.clear();
    (void)agreseterrors();
  }
  ~MessageCollector() { (void)agseterrf(m_previous); }
  MessageCollector(const MessageCollector&) = delete;
  MessageCollector& operator=(const MessageCollector&) = delete;

  std::string Why(const char* step) const {
    std::string why = std::string("Graphviz could not ") + step;
    // Cuts the line feeds that end Graphviz's messages; when nothing but blanks was collected, the
    // step alone is named.
    const std::size_t end = g_messages.find_last_not_of(" \n");
    return end == std::string::npos ? why : why + ": " + g_messages.substr(0, end + 1);
  }

 private:
  agusererrf m_previous;
};

// One context for the process, never freed: a context serves any number of graphs, and
// Graphviz 2.42 reads freed memory when a second one measures text after the first was freed.
GVC_t* SharedContext() {
  static GVC_t* const context = gvContext();
  return context;
}

struct GraphCloser {
  void operator()(Agraph_t* graph) const { (void)agclose(graph); }
};
struct RenderDataFreer {
  void operator()(char* data) const { gvFreeRenderData(data); }
};

// A layout of `graph`, freed before the graph is closed.
class Layout {
 public:
  Layout(GVC_t* context, Agraph_t* graph)
      : m_context(context), m_graph(graph), m_done(gvLayout(context, graph, "dot") == 0) {}
  ~Layout() {
    // A layout that failed is not freed here.
    if (m_done) (void)gvFreeLayout(m_context, m_graph);
  }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  bool Done() const { return m_done; }

 private:
  GVC_t* m_context;
  Agraph_t* m_graph;
  bool m_done;
};

// Lays `graph` out and renders it.
bool Draw(const MessageCollector& messages, GVC_t* context, Agraph_t* graph, std::string& svg, std::string& error) {
  const Layout layout(context, graph);
  if (!layout.Done()) {
    error = messages.Why("lay the graph out");
    return false;
  }
  char* data = nullptr;
  unsigned int length = 0;
  const int rendered = gvRenderData(context, graph, "svg", &data, &length);
  // Takes the buffer over before the result is checked, so it is freed on the failure path too.
  const std::unique_ptr<char, RenderDataFreer> held(data);
  if (rendered != 0 || !held) {
    error = messages.Why("render SVG");
    return false;
  }
  svg.assign(held.get(), length);
  return true;
}

std::string TooLarge(std::size_t nodes, std::size_t edges, std::size_t maxNodes) {
  return "the graph has " + std::to_string(nodes) + " nodes and " + std::to_string(edges) +
         " edges, more than --max-nodes " + std::to_string(maxNodes) +
         " lets SVG draw; give a larger --max-nodes, or take --format dot for large graphs";
}

std::string TooLong(double seconds) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "%g", seconds);
  return std::string("drawing the graph took longer than --max-time ") + text +
         " seconds; give more time, or take --format dot for large graphs";
}

}  // namespace

bool DotToSvg(const std::string& dot, const GraphLimits& limits, std::string& svg, std::string& error) {
  // Declared first so that it is destroyed last: messages from closing the graph are still
  // collected, not printed.
  const MessageCollector messages;
  GVC_t* const context = SharedContext();
  if (context == nullptr) {
    error = messages.Why("start");
    return false;
  }
  const std::unique_ptr<Agraph_t, GraphCloser> graph(agmemread(dot.c_str()));
  if (!graph) {
    error = messages.Why("read the graph");
    return false;
  }
  const auto nodes = static_cast<std::size_t>(agnnodes(graph.get()));
  const auto edges = static_cast<std::size_t>(agnedges(graph.get()));
  // One limit bounds nodes and edges separately: with maxNodes 1000, a graph of 10 nodes and 1001
  // edges is refused, one of 1000 and 1000 is drawn.
  if (nodes > limits.maxNodes || edges > limits.maxNodes) {
    error = TooLarge(nodes, edges, limits.maxNodes);
    return false;
  }
  // Zero or less means no time limit, and then no child is needed.
  if (limits.maxSeconds <= 0) return Draw(messages, context, graph.get(), svg, error);
  const ChildAnswer answer = RunWithin(limits.maxSeconds, [&](std::string& text) {
    // The child hands back a single text, so it serves as both outputs: Draw writes the SVG or the
    // error, never both, and `answer.ok` tells which it was.
    return Draw(messages, context, graph.get(), text, text);
  });
  if (answer.timedOut) {
    error = TooLong(limits.maxSeconds);
    return false;
  }
  if (!answer.ok) {
    // An empty text means that the child ended before Draw could give a reason.
    error = answer.text.empty() ? "Graphviz could not draw the graph: its process ended early" : answer.text;
    return false;
  }
  svg = answer.text;
  return true;
}

bool DotToSvg(const std::string& dot, std::string& svg, std::string& error) {
  return DotToSvg(dot, DrawingLimits(), svg, error);
}

}  // namespace hvkweb

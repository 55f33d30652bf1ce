// Draws a Graphviz DOT text as one SVG document, in-process with Graphviz's library (the
// "dot" layout), so that no `dot` program is needed, within the bounds of GraphOptions.h.
//
// Graphviz keeps its error handler and its context process-wide: one drawing at a time.
#pragma once

#include <string>

#include "GraphOptions.h"

namespace hvkweb {

// The SVG of `dot`; false with `error` (Graphviz's own words where it gave any) when the
// text cannot be read, laid out or rendered, or when it passes `limits`: a graph of more
// nodes or edges is not laid out, and a layout that takes longer is stopped. The layout
// then runs in a child process, which is killed when its time is up: Graphviz has no way
// to be interrupted from inside.
bool DotToSvg(const std::string& dot, const GraphLimits& limits, std::string& svg, std::string& error);
// The same within the bounds of the command that runs (DrawingLimits).
bool DotToSvg(const std::string& dot, std::string& svg, std::string& error);

}  // namespace hvkweb

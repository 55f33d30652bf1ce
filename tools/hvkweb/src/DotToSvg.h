// Draws a Graphviz DOT text as one SVG document, in-process with Graphviz's library (the
// "dot" layout), so that no `dot` program is needed.
//
// Graphviz keeps its error handler and its context process-wide: one drawing at a time.
#pragma once

#include <string>

namespace hvkweb {

// The SVG of `dot`; false with `error` (Graphviz's own words where it gave any) when the
// text cannot be read, laid out or rendered.
bool DotToSvg(const std::string& dot, std::string& svg, std::string& error);

}  // namespace hvkweb

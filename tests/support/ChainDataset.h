// Version graphs of many short chains for tests that ask about many ids at once, with ids
// shaped as physical ids (32 upper-case hex digits).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "MockPlmServer.h"

// `graphs` graphs of `versionsPerGraph` versions each, every version derived from the one
// before it.
mockplm::Dataset ChainDataset(std::size_t graphs, std::size_t versionsPerGraph);
// Every version id of `dataset`, graph after graph.
std::vector<std::string> VersionIds(const mockplm::Dataset& dataset);
// `ids` one a line, as hvkweb's --ids-from reads them.
std::string IdLines(const std::vector<std::string>& ids);

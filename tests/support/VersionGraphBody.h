// The version-graph request body that the module sends for a list of ids.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The body for `ids`, byte for byte; the ids go in as they are (ordinary ids only).
inline std::string VersionGraphBody(const std::vector<std::string>& ids) {
  std::string body = "{ \"graphRequests\":[";
  for (std::size_t i = 0; i < ids.size(); ++i)
    body += (i == 0 ? "{\"id\": \"" : ",{\"id\": \"") + ids[i] + "\"}";
  return body + "] }";
}

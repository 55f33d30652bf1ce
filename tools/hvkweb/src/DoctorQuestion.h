// The version-graph questions that `hvkweb doctor` asks through the module's web manager,
// so that they carry the module's own headers (the token, the security context) and go
// the road that `versions` goes.
#pragma once

#include <cstddef>
#include <string>

#include "QORResult.h"

namespace hvkweb {

// A version-graph question of at least `bytes` bytes (none: the empty question) about ids
// that are well-formed and unknown to any server.
std::string QuestionBody(std::size_t bytes);

// Sends `body` as the module sends a population: the token fetched first, then the POST.
// Answers the web manager's code.
HRESULT SendQuestion(const std::string& body);

}  // namespace hvkweb

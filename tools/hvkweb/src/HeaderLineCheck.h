// Whether a header field given by a person can go on the wire as it is: the HTTP client
// refuses one that is not, and the refusal should name the header, not a later step.
#pragma once

#include <string>
#include <string_view>

namespace hvkweb {

// Empty when `name` is an HTTP token and `value` holds no CR, LF or NUL; else what is
// wrong ("the name holds a blank").
std::string HeaderFieldProblem(std::string_view name, std::string_view value);

}  // namespace hvkweb

// JSON text for hvkweb's outputs, written by nlohmann::json.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace hvkweb {

// Members keep the order in which they were added.
using Json = nlohmann::ordered_json;

// `value` on one line, with ", " and ": " between items as people write JSON. Always
// valid UTF-8: a byte that is not part of valid UTF-8 becomes U+FFFD.
std::string JsonLine(const Json& value);

// `text` as a JSON string, quoted and escaped as JsonLine writes it, appended to `out`;
// for outputs too large to be one Json value.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace hvkweb

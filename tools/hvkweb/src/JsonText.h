// JSON text for hvkweb's outputs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hvkweb {

// `text` as a JSON string literal with its quotes. Bytes from 0x80 up pass as they are.
std::string JsonQuote(std::string_view text);

// ["a", "b"]: the strings as a JSON array, one blank after each comma.
std::string JsonStringArray(const std::vector<std::string>& items);

}  // namespace hvkweb

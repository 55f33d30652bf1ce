// A text quoted in an error line, short however long the text: a refused id may be a whole
// file's content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hvkweb {

inline constexpr std::size_t kExcerptBytes = 64;

// `text` in double quotes; above kExcerptBytes only its beginning, cut where a UTF-8
// character begins, then "..." and the whole length: "abc..." (1000 bytes).
std::string QuotedExcerpt(std::string_view text);

}  // namespace hvkweb

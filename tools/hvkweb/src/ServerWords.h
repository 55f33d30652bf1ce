// What a server said in the body of an answer it refused, in a form short enough for an
// error line: its own message, or that it sent an HTML page (most often a login page).
#pragma once

#include <string>
#include <string_view>

namespace hvkweb {

struct ServerWords {
  enum class Kind { kNone, kMessage, kHtmlPage };
  Kind kind = Kind::kNone;
  // The message; for an HTML page, its title (may be empty). At most kMaxServerWords
  // characters, not yet made safe for a terminal.
  std::string text;
};

inline constexpr std::size_t kMaxServerWords = 200;

// The words of `body`: the "message", "error" or "detail" member of a JSON object (a
// string, or an object's "message"); else, for an HTML body, an HTML page; else the first
// line of text. `contentType` is the answer's Content-Type (may be empty).
ServerWords WordsOf(std::string_view body, std::string_view contentType);

// The words as they follow a status in an error line: `: "message"`, `, an HTML page
// titled "T"`; empty for none.
std::string WordsSuffix(const ServerWords& words);

// `text` cut to at most `characters` UTF-8 characters, "..." marking a cut.
std::string CutText(std::string_view text, std::size_t characters);

}  // namespace hvkweb

/*
 * Reduces the body of a refused answer to a few words and renders them as the tail of an error
 * line. WordsOf tries JSON first, then HTML, then plain text, and the first reading that fits
 * decides the kind. A body announced as JSON that does not parse falls through to the other two.
 */
#include "ServerWords.h"

#include <nlohmann/json.hpp>

#include "AsciiText.h"

namespace hvkweb {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trimmed(std::string_view text) { return TrimmedOf(text, kBlanks); }

// A string member, or the "message" of an object member; empty for anything else.
std::string MessageOf(const nlohmann::json& member) {
  if (member.is_string()) return member.get<std::string>();
  if (!member.is_object()) return {};
  const auto inner = member.find("message");
  return inner != member.end() && inner->is_string() ? inner->get<std::string>() : std::string();
}

// False only when the body does not parse, which sends WordsOf on to the other readings. True with
// an empty `message` means valid JSON that holds no words.
bool JsonMessage(std::string_view body, std::string& message) {
  const nlohmann::json root = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (root.is_discarded()) return false;
  if (!root.is_object()) return true;
  for (const char* name : {"message", "error", "detail"}) {
    const auto member = root.find(name);
    if (member == root.end()) continue;
    message = MessageOf(*member);
    // A blank member does not end the search: {"message": " ", "error": "Denied"} gives "Denied".
    if (!Trimmed(message).empty()) return true;
  }
  // The last member tried may have left blanks here, and WordsOf tests for an empty string.
  message.clear();
  return true;
}

bool IsHtml(std::string_view body, std::string_view contentType) {
  const std::string type = AsciiLower(contentType);
  if (type.starts_with("text/html") || type.starts_with("application/xhtml")) return true;
  // The 64 bytes are taken before trimming, so blanks in front of the tag use them up.
  const std::string start = AsciiLower(Trimmed(body.substr(0, 64)));
  return start.starts_with("<!doctype html") || start.starts_with("<html");
}

// The page's <title>, when its first bytes hold one.
std::string HtmlTitle(std::string_view body) {
  const std::string head = AsciiLower(body.substr(0, 4096));
  const std::size_t open = head.find("<title");
  if (open == std::string::npos) return {};
  const std::size_t start = head.find('>', open);
  if (start == std::string::npos) return {};
  const std::size_t end = head.find("</title", start);
  if (end == std::string::npos) return {};
  // Offsets found in the lower-cased copy cut the original, which keeps the title's case. In
  // "<title>Login</title>" `start` is 6 and `end` is 12, so 5 bytes are taken from offset 7.
  return std::string(Trimmed(body.substr(start + 1, end - start - 1)));
}

std::string FirstLine(std::string_view body) {
  const std::size_t first = body.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::string_view rest = body.substr(first);
  return std::string(Trimmed(rest.substr(0, rest.find_first_of("\r\n"))));
}

}  // namespace

std::string CutText(std::string_view text, std::size_t characters) {
  std::size_t counted = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes belong to the character before them.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The count is compared before it grows, so the cut falls where the first surplus character
    // begins: with a limit of 3, "abcd" becomes "abc..." and "abc" stays whole. The dots come on
    // top of the limit.
    if (counted++ == characters) return std::string(text.substr(0, i)) + "...";
  }
  return std::string(text);
}

ServerWords WordsOf(std::string_view body, std::string_view contentType) {
  std::string message;
  const bool json = AsciiLower(contentType).find("json") != std::string::npos || Trimmed(body).starts_with('{');
  if (json && JsonMessage(body, message)) {
    // Valid JSON without a message yields no words, rather than its raw first line.
    if (message.empty()) return {};
    return {ServerWords::Kind::kMessage, CutText(Trimmed(message), kMaxServerWords)};
  }
  if (IsHtml(body, contentType)) return {ServerWords::Kind::kHtmlPage, CutText(HtmlTitle(body), kMaxServerWords)};
  message = FirstLine(body);
  if (message.empty()) return {};
  return {ServerWords::Kind::kMessage, CutText(message, kMaxServerWords)};
}

std::string WordsSuffix(const ServerWords& words) {
  switch (words.kind) {
    case ServerWords::Kind::kMessage:
      return ": \"" + words.text + "\"";
    case ServerWords::Kind::kHtmlPage:
      return ", an HTML page" + (words.text.empty() ? std::string() : " titled \"" + words.text + "\"");
    case ServerWords::Kind::kNone:
      break;
  }
  return {};
}

}  // namespace hvkweb

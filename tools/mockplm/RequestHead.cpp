/*
 * Finds where a request's head ends and reads from it the few sizes needed to judge the request.
 * HeadEnd can be called again as bytes arrive; once it gives a position, the bytes before it go to
 * ReadHeadFacts, which walks them line by line and passes each field line to TakeField. Lines are
 * views into the caller's bytes, which must stay in place meanwhile.
 */
#include "RequestHead.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

namespace mockplm {

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits only; a value past 2^64 - 1 stays there, which is over any limit anyway.
std::uint64_t SaturatedNumber(std::string_view digits) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap to a small number. At
    // 1844674407370955161, a next digit 5 still fits and gives exactly kMax, while a 6 returns
    // here.
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

bool NamesChunked(std::string_view codings) {
  std::string lowered(codings);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered.find("chunked") != std::string::npos;
}

void TakeField(std::string_view line, HeadFacts& facts) {
  // Measured before the colon is looked for, so a line without one counts too.
  facts.longestField = std::max(facts.longestField, line.size());
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (SameLetters(name, "Content-Length")) {
    facts.hasContentLength = true;
    facts.contentLength = SaturatedNumber(value);
  } else if (SameLetters(name, "Transfer-Encoding") && NamesChunked(value)) {
    facts.chunked = true;
  }
}

}  // namespace

// With `from` 10 the search starts at 7: up to three of the four bytes may lie before `from`.
std::size_t HeadEnd(std::string_view bytes, std::size_t from) {
  // The blank line may have begun in the bytes searched before.
  const std::size_t start = from < kBlankLine.size() ? 0 : from - (kBlankLine.size() - 1);
  const std::size_t found = bytes.find(kBlankLine, start);
  // npos is passed on as it is; adding 4 would wrap it to a small position.
  return found == std::string_view::npos ? found : found + kBlankLine.size();
}

HeadFacts ReadHeadFacts(std::string_view head) {
  HeadFacts facts;
  bool requestLine = true;
  while (!head.empty()) {
    const std::size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
    if (requestLine) facts.requestLine = line.size();
    // The empty line that closes the head is not a field.
    if (!requestLine && !line.empty()) TakeField(line, facts);
    requestLine = false;
  }
  return facts;
}

}  // namespace mockplm

#include "HeaderLineCheck.h"

namespace hvkweb {

namespace {

bool IsTokenCharacter(char c) {
  constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kMarks.find(c) != std::string_view::npos;
}

}  // namespace

std::string HeaderFieldProblem(std::string_view name, std::string_view value) {
  if (name.empty()) return "the name is empty";
  for (const char c : name) {
    if (c == ' ' || c == '\t') return "the name holds a blank";
    if (!IsTokenCharacter(c)) return "the name holds a character a header name cannot hold";
  }
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return "the value holds a line break or NUL";
  return {};
}

}  // namespace hvkweb

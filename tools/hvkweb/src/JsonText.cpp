#include "JsonText.h"

#include "QORJsonEscape.h"

namespace hvkweb {

std::string JsonQuote(std::string_view text) {
  std::string quoted = "\"";
  qor::json::AppendEscaped(text, [&quoted](std::string_view piece) { quoted += piece; });
  return quoted + "\"";
}

std::string JsonStringArray(const std::vector<std::string>& items) {
  std::string array = "[";
  for (std::size_t i = 0; i < items.size(); ++i) array += (i == 0 ? "" : ", ") + JsonQuote(items[i]);
  return array + "]";
}

}  // namespace hvkweb

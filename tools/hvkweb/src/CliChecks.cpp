#include "CliChecks.h"

#include <cctype>
#include <cstdlib>

namespace hvkweb {

CLI::Validator ExistingFileCheck() { return CLI::Validator(CLI::ExistingFile).description(""); }

CLI::Validator PositiveSecondsCheck() {
  return CLI::Validator(
      [](const std::string& text) {
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str(), &end);
        const bool number = !text.empty() && end != nullptr && *end == '\0';
        return number && seconds > 0 ? std::string() : "\"" + text + "\" is not a number of seconds above 0";
      },
      "");
}

CLI::Validator HeaderValueCheck() {
  return CLI::Validator(
      [](const std::string& text) {
        // Sent as it is, a line break would end the header and begin another.
        return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos
                   ? std::string()
                   : "holds a line break (CR or LF) or a NUL, which no header can carry";
      },
      "");
}

CLI::Validator ByteSizeTransform() {
  return CLI::Validator(
      [](std::string& text) {
        // The unit parser would read "-1" as the largest number there is.
        if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) == 0)
          return "\"" + text + "\" is not a size: bytes, or a number with K, M or G";
        if (std::string error = CLI::AsSizeValue(false)(text); !error.empty()) return error;
        return text != "0" ? std::string() : "a size of 0 bytes takes no answer";
      },
      "");
}

}  // namespace hvkweb

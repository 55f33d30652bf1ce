#include "CliChecks.h"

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

}  // namespace hvkweb

#include "CliChecks.h"

#include <algorithm>
#include <cstdlib>

namespace hvkweb {

namespace {

// Names the validator, so that ChoicesOf finds it again.
constexpr const char* kChoiceCheckName = "choices";

}  // namespace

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

CLI::Validator ChoiceCheck(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ",") + name;
  return CLI::Validator(
      [names, list](std::string& text) {
        const bool known = std::find(names.begin(), names.end(), text) != names.end();
        return known ? std::string() : text + " not in {" + list + "}";
      },
      "{" + list + "}", kChoiceCheckName);
}

std::vector<std::string> ChoicesOf(CLI::Option& option) {
  const CLI::Validator* check = nullptr;
  try {
    check = option.get_validator(kChoiceCheckName);
  } catch (const CLI::OptionNotFound&) {
    return {};
  }
  // The description is "{a,b,c}", as ChoiceCheck made it.
  const std::string list = check->get_description();
  std::vector<std::string> names;
  if (list.size() <= 2) return names;
  std::size_t start = 1;
  while (start < list.size()) {
    const std::size_t end = std::min(list.find(',', start), list.size() - 1);
    names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace hvkweb

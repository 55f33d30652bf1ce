#include "CliChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "JoinedText.h"

namespace hvkweb {

namespace {

constexpr double kMaxSeconds = 86400;

// Why `path` is no regular file that can be read; empty when it is one. Nothing here
// blocks: a FIFO or a device is told apart by stat before anything opens it.
std::string WhyNotReadableFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return "\"" + path + "\": " + std::strerror(errno);
  if (!S_ISREG(status.st_mode)) return "\"" + path + "\" is not a regular file";
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "cannot read \"" + path + "\": " + std::strerror(errno);
  // It may have been swapped for something else since the stat.
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  close(fd);
  return regular ? std::string() : "\"" + path + "\" is not a regular file";
}

// Names the validator, so that ChoicesOf finds it again.
constexpr const char* kChoiceCheckName = "choices";

}  // namespace

CLI::Validator ExistingFileCheck() { return CLI::Validator(CLI::ExistingFile).description(""); }

CLI::Validator ReadableFileCheck() { return CLI::Validator(WhyNotReadableFile, ""); }

CLI::Validator TimeoutSecondsCheck() {
  return CLI::Validator(
      [](const std::string& text) {
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str(), &end);
        const bool number = !text.empty() && end != nullptr && *end == '\0' && std::isfinite(seconds);
        return number && seconds > 0 && seconds <= kMaxSeconds
                   ? std::string()
                   : "\"" + text + "\" is not a number of seconds above 0 and at most 86400";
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

CLI::Validator ChoiceCheck(const std::vector<std::string>& names) {
  const std::string list = Joined(names, ",");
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

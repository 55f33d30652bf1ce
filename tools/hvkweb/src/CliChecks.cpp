#include "CliChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "JoinedText.h"
#include "ServerUrl.h"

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

enum class CountParse { kOk, kNotANumber, kTooLarge };

// A whole number, decimal or with "0x" hexadecimal, read by its value.
CountParse ParseCount(const std::string& text, std::uint64_t& value) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
  if (error == std::errc::result_out_of_range) return CountParse::kTooLarge;
  return error == std::errc() && end == last ? CountParse::kOk : CountParse::kNotANumber;
}

// Names the validator, so that ChoicesOf finds it again.
constexpr const char* kChoiceCheckName = "choices";

}  // namespace

CLI::Validator ExistingFileCheck() { return CLI::Validator(CLI::ExistingFile).description(""); }

CLI::Validator ReadableFileCheck() { return CLI::Validator(WhyNotReadableFile, ""); }

CLI::Validator ServerUrlCheck() {
  return CLI::Validator(
      [](const std::string& text) {
        ServerUrl url;
        std::string error;
        return ParseServerUrl(text, url, error) ? std::string() : error;
      },
      "");
}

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
        const std::string notASize = "\"" + text + "\" is not a size: bytes, or a number with K, M or G";
        // The unit parser would read "-1" as the largest number there is.
        if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) == 0) return notASize;
        std::string number = text;
        try {
          if (std::string error = CLI::AsSizeValue(false)(number); !error.empty()) return error;
        } catch (const CLI::ValidationError&) {
          return "\"" + text + "\" is more bytes than there are (at most 2^64 - 1)";
        }
        std::uint64_t bytes = 0;
        switch (ParseCount(number, bytes)) {
          case CountParse::kOk:
            break;
          case CountParse::kTooLarge:
            return "\"" + text + "\" is more bytes than there are (at most 2^64 - 1)";
          case CountParse::kNotANumber:
            return notASize;
        }
        if (bytes == 0) return std::string("a size of 0 bytes takes no answer");
        // The value, not its spelling, goes on: "0x10" and "16" are one size.
        text = std::to_string(bytes);
        return std::string();
      },
      "");
}

CLI::Validator ProxyUrlCheck() {
  return CLI::Validator(
      [](const std::string& text) {
        // The text may carry a password, so no message repeats it.
        if (text.empty()) return std::string("is empty");
        for (const char c : text) {
          const auto byte = static_cast<unsigned char>(c);
          if (byte <= 0x20 || byte == 0x7f) return std::string("holds a blank or a control character");
        }
        const auto schemeEnd = text.find("://");
        if (schemeEnd == std::string::npos) return std::string();
        const std::string scheme = text.substr(0, schemeEnd);
        for (const char* known : {"http", "https", "socks4", "socks4a", "socks5", "socks5h"}) {
          if (scheme == known) return std::string();
        }
        return std::string("names a protocol no proxy speaks here (http, https, socks4, socks4a, socks5, socks5h)");
      },
      "");
}

CLI::Validator PlainTextCheck() {
  return CLI::Validator(
      [](const std::string& text) {
        for (const char c : text) {
          const auto byte = static_cast<unsigned char>(c);
          if (byte < 0x20 || byte == 0x7f) return std::string("holds a control character");
        }
        return std::string();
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

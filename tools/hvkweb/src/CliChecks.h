// Checks of option values that several commands share, with help texts for people.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <utility>
#include <vector>

namespace hvkweb {

// A file that exists; the help shows only the option's type name.
CLI::Validator ExistingFileCheck();
// A regular file that can be read (no FIFO, device or folder, which could block a reader).
CLI::Validator ReadableFileCheck();
// A finite number of seconds above zero and at most a day.
CLI::Validator TimeoutSecondsCheck();
// A text that one header line can carry: no CR, LF or NUL.
CLI::Validator HeaderValueCheck();
// A size above zero in bytes, "64K", "16M" or "1G" (powers of 1024), turned into its bytes;
// zero and sizes past 2^64 - 1 are refused by their value, however they are spelt.
CLI::Validator ByteSizeTransform();
// A proxy as curl takes it: [scheme://][user:password@]host[:port], the scheme one a proxy
// speaks. Its messages never repeat the text, which may hold a password.
CLI::Validator ProxyUrlCheck();
// A PLM server's URL, protocol://host:port/uri.
CLI::Validator ServerUrlCheck();
// A text without control characters.
CLI::Validator PlainTextCheck();
// One of `names`; the help shows them as {a,b,c}.
CLI::Validator ChoiceCheck(const std::vector<std::string>& names);
// The names of the option's ChoiceCheck; empty when it has none.
std::vector<std::string> ChoicesOf(CLI::Option& option);

// Adds --format: one of the names of `choices` (the first is the default), stored in
// `format` as that name's value.
template <class T>
void AddFormatOption(CLI::App& command, T& format, const std::vector<std::pair<std::string, T>>& choices) {
  std::vector<std::string> names;
  std::string help = "Output:";
  for (const auto& [name, value] : choices) {
    help += (names.empty() ? " " : ", ") + name + (names.empty() ? " (the default)" : "");
    names.push_back(name);
  }
  format = choices.front().second;
  command
      .add_option_function<std::string>(
          "--format",
          [&format, choices](const std::string& name) {
            for (const auto& choice : choices) {
              if (choice.first == name) format = choice.second;
            }
          },
          help)
      ->check(ChoiceCheck(names))
      ->type_name("FORMAT");
}

}  // namespace hvkweb

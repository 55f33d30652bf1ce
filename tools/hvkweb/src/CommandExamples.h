// The example lines that each command's help, `hvkweb help COMMAND` and the manual page
// show: command lines as a person types them, against the server that HVKWEB_SERVER and
// HVKWEB_SECURITY_CONTEXT name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hvkweb {

// The examples of `command` ("" for hvkweb itself); empty for a command without any.
const std::vector<std::string>& ExamplesOf(std::string_view command);

// "Examples:" and the examples below it, each on its own indented line, for a help's
// footer; empty without examples.
std::string ExamplesSection(const std::vector<std::string>& examples);

}  // namespace hvkweb

/*
 * Holds the example command lines in a table keyed by command name and formats a list of them as
 * the "Examples:" block of a help text. ExamplesOf looks up a command and returns a reference into
 * the table, while ExamplesSection formats whatever list it is handed and never reads the table.
 * The table is built at the first lookup and stays unchanged afterwards.
 */
#include "CommandExamples.h"

#include <map>

#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

// The table copies this string when it is built, so the first ExamplesOf call must come after this
// file's static initialisation.
const std::string kTwoIds = "2D6C1A9E00004F1866A1B0C300000103 B94D72E100003E7766A1B0C500000301";

// The transparent std::less<> lets find take a string_view without building a std::string for the
// key.
std::map<std::string, std::vector<std::string>, std::less<>> MakeExamples() {
  const std::string path = qorwire::kVersionGraphPath;
  return {
      {"", {"hvkweb demo", "hvkweb help versions", "hvkweb -V"}},
      {"demo", {"hvkweb demo"}},
      {"versions",
       {"export HVKWEB_SERVER=http://127.0.0.1:18080/plm HVKWEB_SECURITY_CONTEXT=ctx-demo",
        "hvkweb versions " + kTwoIds, "hvkweb versions --ids-from ids.txt >/dev/null",
        "hvkweb versions --format json " + kTwoIds,
        "hvkweb versions --format jsonl --ids-from ids.txt | jq -r 'select(.error) | .id'",
        "hvkweb versions --format svg " + kTwoIds + " > versions.svg"}},
      {"request",
       {"hvkweb request --csrf " + path + " '{ \"graphRequests\":[{\"id\": \"B94D72E100003E7766A1B0C500000301\"}] }'",
        "hvkweb request --csrf -q -H 'Accept-Language: en' " + path + " @question.json"}},
      {"record", {"hvkweb record --out /tmp/rec " + kTwoIds}},
      {"mock-server", {"hvkweb mock-server --port 18080 &"}},
      {"doctor", {"hvkweb doctor --server http://127.0.0.1:18080/plm --security-context ctx-demo"}},
      {"completion", {"source <(hvkweb completion bash)", "hvkweb completion zsh > ~/.zfunc/_hvkweb"}},
      {"man", {"hvkweb man | man -l -"}},
      {"help", {"hvkweb help request"}},
  };
}

}  // namespace

const std::vector<std::string>& ExamplesOf(std::string_view command) {
  static const auto examples = MakeExamples();
  // An unknown command gets this shared empty list, so the returned reference stays valid in
  // either case.
  static const std::vector<std::string> none;
  const auto found = examples.find(command);
  return found == examples.end() ? none : found->second;
}

std::string ExamplesSection(const std::vector<std::string>& examples) {
  if (examples.empty()) return {};
  std::string section = "Examples:\n";
  for (const std::string& example : examples) section += "  " + example + "\n";
  return section;
}

}  // namespace hvkweb

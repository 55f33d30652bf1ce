// hvkweb's walk over a JSON text in place against simdjson: the same texts accepted, the
// same strings decoded, and no byte read behind the text (the input is copied into a
// buffer of its own size, so the address sanitizer sees any read past it).
#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "JsonWalk.h"

using qorfuzz::Fail;

namespace {

void CollectStrings(simdjson::dom::element element, std::vector<std::string>& strings) {
  if (element.is_object()) {
    for (const simdjson::dom::key_value_pair member : simdjson::dom::object(element)) {
      strings.emplace_back(member.key);
      CollectStrings(member.value, strings);
    }
  } else if (element.is_array()) {
    for (const simdjson::dom::element item : simdjson::dom::array(element)) CollectStrings(item, strings);
  } else if (element.is_string()) {
    strings.emplace_back(std::string_view(element));
  }
}

int Depth(simdjson::dom::element element) {
  int deepest = 0;
  if (element.is_object()) {
    for (const simdjson::dom::key_value_pair member : simdjson::dom::object(element))
      deepest = std::max(deepest, Depth(member.value));
  } else if (element.is_array()) {
    for (const simdjson::dom::element item : simdjson::dom::array(element)) deepest = std::max(deepest, Depth(item));
  } else {
    return 0;
  }
  return deepest + 1;
}

// Where the two may differ by design: simdjson checks UTF-8, refuses lone surrogates and
// numbers beyond a double, and nests 1024 levels; the walk checks none of these,
// and nests 512.
bool RefusedByDesign(simdjson::error_code error) {
  return error == simdjson::UTF8_ERROR || error == simdjson::STRING_ERROR || error == simdjson::NUMBER_ERROR ||
         error == simdjson::DEPTH_ERROR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto copy = std::make_unique<char[]>(size == 0 ? 1 : size);
  std::memcpy(copy.get(), data, size);
  const std::string_view text(copy.get(), size);

  std::vector<std::string> walked;
  hvkweb::JsonWalk walk(text);
  const bool accepted =
      walk.Strings([&](std::string_view decoded) { walked.emplace_back(decoded); }) && walk.Finished();

  simdjson::dom::parser parser;
  simdjson::dom::element root;
  const simdjson::error_code error = parser.parse(text.data(), text.size()).get(root);
  if (error != simdjson::SUCCESS) {
    if (accepted && !RefusedByDesign(error)) Fail("the walk accepts a text that simdjson refuses");
    return 0;
  }
  if (!accepted) {
    if (Depth(root) <= 512) Fail("the walk refuses a text that simdjson accepts");
    return 0;
  }
  std::vector<std::string> strings;
  CollectStrings(root, strings);
  if (strings != walked) Fail("the walk decodes other strings than simdjson");
  return 0;
}

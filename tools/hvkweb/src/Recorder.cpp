#include "Recorder.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace hvkweb {

namespace {

constexpr std::array<std::string_view, 4> kKeys = {"JsonInputContent", "JsonOutputCode", "JsonOutputStatus",
                                                   "JsonOutputContent"};
// What the replay strips from both ends of a value.
constexpr std::string_view kBlanks = " \t\r\n\v\f";
constexpr std::string_view kCsrfPath = "/resources/v1/application/CSRF";

// Empty when `value` reads back as it was; else what breaks it.
std::string Unfaithful(std::string_view value) {
  if (value.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
    return "it holds a line break or a NUL";
  if (kBlanks.find(value.front()) != std::string_view::npos ||
      kBlanks.find(value.back()) != std::string_view::npos)
    return "it begins or ends with a blank";
  for (const std::string_view key : kKeys) {
    if (value.find(key) != std::string_view::npos) return "it holds the key name " + std::string(key);
  }
  return {};
}

bool Minified(const std::string& json, std::string& minified) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(json).get(root) != simdjson::SUCCESS) return false;
  minified.assign(json.size(), '\0');
  std::size_t length = 0;
  if (simdjson::minify(json.data(), json.size(), minified.data(), length) != simdjson::SUCCESS) return false;
  minified.resize(length);
  return true;
}

// Appends the line of one key; a value that is JSON may be minified when `mayMinify`.
bool AddLine(std::string_view key, std::string value, bool mayMinify, const std::vector<Secret>& secrets,
             std::string& text, std::string& error) {
  if (value.empty()) return true;
  for (const Secret& secret : secrets) {
    if (secret.value.empty() || value.find(secret.value) == std::string::npos) continue;
    error = "the " + std::string(key) + " value holds the " + secret.name + "; nothing was recorded";
    return false;
  }
  std::string why = Unfaithful(value);
  std::string minified;
  if (!why.empty() && mayMinify && Minified(value, minified) && !minified.empty() &&
      Unfaithful(minified).empty()) {
    value = std::move(minified);
    why.clear();
  }
  if (!why.empty()) {
    error = "cannot write the " + std::string(key) + " value on one line: " + why;
    return false;
  }
  text += std::string(key) + "=" + value + "\n";
  return true;
}

}  // namespace

bool SimulatorText(const RecordedExchange& exchange, const std::vector<Secret>& secrets, std::string& text,
                   std::string& error) {
  text.clear();
  // The request body must match the module's byte for byte, so it is never minified.
  return AddLine(kKeys[0], exchange.requestBody, false, secrets, text, error) &&
         AddLine(kKeys[1], exchange.code, false, secrets, text, error) &&
         AddLine(kKeys[2], exchange.statusText, false, secrets, text, error) &&
         AddLine(kKeys[3], exchange.responseBody, true, secrets, text, error);
}

std::vector<std::string> CsrfTokens(const std::vector<QORHttpExchange>& exchanges) {
  std::vector<std::string> tokens;
  simdjson::dom::parser parser;
  for (const QORHttpExchange& exchange : exchanges) {
    if (exchange.url.find(kCsrfPath) == std::string::npos) continue;
    std::string_view token;
    if (parser.parse(exchange.responseBody)["csrf"]["value"].get_string().get(token) != simdjson::SUCCESS)
      continue;
    if (!token.empty()) tokens.emplace_back(token);
  }
  return tokens;
}

std::string SimulatorFilePath(const std::string& dir) {
  return (std::filesystem::path(dir) / "simulator.txt").string();
}

bool WriteSimulatorFile(const std::string& dir, const std::string& text, std::string& error) {
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  if (failed) {
    error = "cannot make the folder " + dir + ": " + failed.message();
    return false;
  }
  const std::string path = SimulatorFilePath(dir);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace hvkweb

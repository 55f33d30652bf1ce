/*
 * Builds the simulator text line by line, checking each value for secrets before it is appended.
 * CsrfTokens gathers tokens from logged exchanges in a form that can be put into that list of
 * secrets.
 */
#include "Recorder.h"

#include <simdjson.h>

#include <string_view>

#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

bool Minified(const std::string& json, std::string& minified) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  // Minifying drops blanks but does not check the grammar, so the parse has to prove first that
  // this is JSON.
  if (parser.parse(json).get(root) != simdjson::SUCCESS) return false;
  minified.assign(json.size(), '\0');
  std::size_t length = 0;
  if (simdjson::minify(json.data(), json.size(), minified.data(), length) != simdjson::SUCCESS) return false;
  minified.resize(length);
  return true;
}

// Appends the line of one key; a value that is JSON may be minified when `mayMinify`.
bool AddLine(std::string_view key, const std::string& value, bool mayMinify, const std::vector<Secret>& secrets,
             std::string& text, std::string& error) {
  // An empty value gets no line at all and counts as success.
  if (value.empty()) return true;
  for (const Secret& secret : secrets) {
    // An empty secret would be found in every value and block all recording.
    if (secret.value.empty() || value.find(secret.value) == std::string::npos) continue;
    error = "the " + std::string(key) + " value holds the " + secret.name + "; nothing was recorded";
    return false;
  }
  std::string minified;
  // The minified form is a last resort: it is taken only when the value cannot be written as it is
  // and the shorter form can. Otherwise the value goes to the writer unchanged, which then reports
  // its own error.
  if (mayMinify && !qorwire::WhyNotFaithful(value).empty() && Minified(value, minified) && !minified.empty() &&
      qorwire::WhyNotFaithful(minified).empty())
    return qorwire::AppendSimulatorLine(text, key, minified, error);
  return qorwire::AppendSimulatorLine(text, key, value, error);
}

}  // namespace

bool SimulatorText(const RecordedExchange& exchange, const std::vector<Secret>& secrets, std::string& text,
                   std::string& error) {
  // The chain below stops at the first failure, and text may then hold the lines already added.
  text.clear();
  // The request body must match the module's byte for byte, so it is never minified.
  return AddLine(qorwire::kInputContentKey, exchange.requestBody, false, secrets, text, error) &&
         AddLine(qorwire::kOutputCodeKey, exchange.code, false, secrets, text, error) &&
         AddLine(qorwire::kOutputStatusKey, exchange.statusText, false, secrets, text, error) &&
         AddLine(qorwire::kOutputContentKey, exchange.responseBody, true, secrets, text, error);
}

std::vector<std::string> CsrfTokens(const std::vector<QORHttpExchange>& exchanges) {
  std::vector<std::string> tokens;
  simdjson::dom::parser parser;
  for (const QORHttpExchange& exchange : exchanges) {
    if (exchange.url.find(qorwire::kCsrfPath) == std::string::npos) continue;
    std::string_view token;
    // A failed parse or a missing field carries through the chain to this one test. The token
    // points into the parser's memory, so it is copied before the next parse reuses it.
    if (parser.parse(exchange.responseBody)["csrf"]["value"].get_string().get(token) != simdjson::SUCCESS)
      continue;
    if (!token.empty()) tokens.emplace_back(token);
  }
  return tokens;
}

}  // namespace hvkweb

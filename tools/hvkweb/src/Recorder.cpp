#include "Recorder.h"

#include <simdjson.h>

#include "JsonWalk.h"
#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

// The forms of a secret that must not appear: itself, and without its quotes.
std::vector<std::string_view> Forms(const Secret& secret) {
  const std::string_view value = secret.value;
  if (value.empty()) return {};
  const std::string_view unquoted = Unquoted(value);
  if (unquoted.size() == value.size() || unquoted.empty()) return {value};
  return {value, unquoted};
}

// The secret that `value` holds, as it is or in a decoded JSON string; null for none.
const Secret* HeldSecret(std::string_view value, const std::vector<Secret>& secrets) {
  for (const Secret& secret : secrets) {
    for (const std::string_view form : Forms(secret)) {
      if (value.find(form) != std::string_view::npos) return &secret;
    }
  }
  // Only escapes hide a secret from the raw search, and only a string can hold one.
  if (value.find('\\') == std::string_view::npos) return nullptr;
  const Secret* held = nullptr;
  JsonWalk walk(value);
  (void)walk.Strings([&](std::string_view decoded) {
    for (const Secret& secret : secrets) {
      for (const std::string_view form : Forms(secret)) {
        if (held == nullptr && decoded.find(form) != std::string_view::npos) held = &secret;
      }
    }
  });
  return held;
}

// The line of a faithful value, appended where it goes: the writer's own append makes the
// line apart first, which for an answer would be one more copy of it.
void AppendFaithfulLine(std::string& text, std::string_view key, std::string_view value) {
  text.append(key).append(1, '=').append(value).append(1, '\n');
}

// Appends the line of `value` minified, when `value` is JSON and that makes it faithful;
// false, with `text` as it was, when it does not.
bool AppendMinified(std::string& text, std::string_view key, std::string_view value) {
  JsonWalk walk(value);
  if (!walk.Skip() || !walk.Finished()) return false;
  const std::size_t start = text.size();
  text.append(key).append(1, '=');
  const std::size_t valueStart = text.size();
  text.resize(valueStart + value.size());
  std::size_t length = 0;
  const bool minified =
      simdjson::minify(value.data(), value.size(), text.data() + valueStart, length) == simdjson::SUCCESS;
  const std::string_view result = std::string_view(text).substr(valueStart, minified ? length : 0);
  if (result.empty() || !qorwire::WhyNotFaithful(result).empty()) {
    text.resize(start);
    return false;
  }
  text.resize(valueStart + length);
  text += '\n';
  return true;
}

// Appends the line of one key; a value that is JSON may be minified when `mayMinify`.
bool AddLine(std::string_view key, std::string_view value, bool mayMinify, const std::vector<Secret>& secrets,
             std::string& text, std::string& error) {
  if (value.empty()) return true;
  if (const Secret* secret = HeldSecret(value, secrets); secret != nullptr) {
    error = "the " + std::string(key) + " value holds the " + secret->name + "; nothing was recorded";
    return false;
  }
  if (qorwire::WhyNotFaithful(value).empty()) {
    AppendFaithfulLine(text, key, value);
    return true;
  }
  if (mayMinify && AppendMinified(text, key, value)) return true;
  // Refused, in the writer's own words.
  return qorwire::AppendSimulatorLine(text, key, value, error);
}

}  // namespace

std::string_view Unquoted(std::string_view value) {
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  return quoted ? value.substr(1, value.size() - 2) : value;
}

bool SimulatorText(const ExchangeValues& exchange, const std::vector<Secret>& secrets, std::string& text,
                   std::string& error) {
  text.clear();
  // Room for every line at once, so that the answer is never moved while it is written.
  text.reserve(exchange.requestBody.size() + exchange.code.size() + exchange.statusText.size() +
               exchange.responseBody.size() + 4 * 32);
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
    const std::string_view answer = exchange.responseBody;
    if (parser.parse(answer.data(), answer.size())["csrf"]["value"].get_string().get(token) != simdjson::SUCCESS)
      continue;
    if (!token.empty()) tokens.emplace_back(token);
  }
  return tokens;
}

}  // namespace hvkweb

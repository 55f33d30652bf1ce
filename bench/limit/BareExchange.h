// The limit of a version-graph exchange: bare libcurl and simdjson, nothing else.
//
// One easy handle kept for every exchange, so its connection and session cookie are reused;
// the CSRF GET, the POST with the headers the server demands, the answer into a buffer
// kept between exchanges, and a DOM parse of it. Used by one thread.
#pragma once

#include <curl/curl.h>
#include <simdjson.h>

#include <memory>
#include <string>

namespace qorbench {

class BareExchange {
 public:
  // `applicationUrl`: the server and the application's URI, such as "http://127.0.0.1:8080/plm".
  BareExchange(std::string applicationUrl, std::string securityContext);
  ~BareExchange();
  BareExchange(const BareExchange&) = delete;
  BareExchange& operator=(const BareExchange&) = delete;

  // Asks for every content coding libcurl decodes, as the module does, and takes the
  // answers decoded.
  void AcceptEveryCoding();
  // Fetches a token, posts `body` and parses the answer; false unless the answer is a 200
  // whose body is JSON. With `freshMemory` the answer's buffer and the parser are made anew,
  // as an exchange must that keeps nothing between calls.
  bool Run(const std::string& body, bool freshMemory = false);
  // The answer of the last run.
  const std::string& Answer() const { return m_answer; }

 private:
  bool FetchToken(std::string& token);
  bool Post(const std::string& body, const std::string& token);
  bool Perform();

  std::string m_applicationUrl;
  std::string m_securityContext;
  CURL* m_curl = nullptr;
  std::string m_answer;
  simdjson::dom::parser m_parser;
};

}  // namespace qorbench

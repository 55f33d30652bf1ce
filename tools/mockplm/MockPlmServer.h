// A mock PLM server for tests and the demo: the CSRF resource and the version-graph
// resource over real HTTP(S), on loopback.
//
// "GET <uri>" + qorwire::kCsrfPath opens a session (a cookie) and answers the token bound
// to it. "POST <uri>" + qorwire::kVersionGraphPath answers 403 unless it carries that
// session's cookie, its token in the kCsrfTokenHeader header and the configured security
// context in kSecurityContextHeader; otherwise it answers the version graphs of the
// requested ids from the dataset. Every request is recorded. Faults let a test break the
// exchange.
// Thread-safe: the server runs on its own threads; tests read and set it from theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mockplm {

struct Ancestor {
  std::string id;
  std::string semantic;
};

struct Version {
  std::string id;
  // Empty: the answer lists no "ancestors" member for this version.
  std::vector<Ancestor> ancestors;
};

struct Graph {
  std::string vid;
  std::vector<Version> versions;
};

// The server's knowledge: version graphs. A requested id names the graph that lists it
// as a version (or whose vid it is); ids it does not know are left out of the answer.
struct Dataset {
  std::vector<Graph> graphs;
};

// The dataset of a JSON file of the shape {"graphs":[{"vid":..,"versions":[{"id":..,
// "ancestors":[{"id":..,"semantic":..}]}]}]}. Throws std::runtime_error on a bad file.
Dataset LoadDataset(const std::string& path);
// A small built-in dataset (the demo's).
Dataset SampleDataset();

struct RecordedRequest {
  std::string method;
  // Path and query, as sent.
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header named `name` (case-insensitive), or empty.
  std::string Header(const std::string& name) const;
  // How many headers are named `name` (case-insensitive).
  int HeaderCount(const std::string& name) const;
};

// One way to break the exchange, made by one of the named constructors below; it applies
// to every following request of the resource it names, until the next SetFaults. A
// default Faults breaks nothing.
class Faults {
 public:
  enum class Kind {
    kNone,
    kForcedStatus,
    kNotJson,
    kEmptyBody,
    kCloseMidBody,
    kChunkedCutShort,
    kResetMidBody,
    kDrip,
    kDelay,
    kCsrfWithoutToken,
    kCsrfStatus500,
    kRawCsrfBody,
    kCsrfToken,
    kCloseAfterCsrf,
  };

  Faults() = default;

  // The version-graph POST answers `status` with `body`.
  static Faults ForcedStatus(int status, std::string body);
  // The POST answers 200 with text that is not JSON / with an empty body.
  static Faults NotJson();
  static Faults EmptyBody();
  // The POST announces a longer body than it sends, then closes the connection.
  static Faults CloseMidBody();
  // The POST sends the real answer chunked and closes before its last chunk.
  static Faults ChunkedCutShort();
  // The POST sends half of the real answer, then resets the connection (TCP RST).
  static Faults ResetMidBody();
  // The POST sends the real answer at `bytesPerSecond` (at least 1).
  static Faults Drip(int bytesPerSecond);
  // Every answer waits `milliseconds` first.
  static Faults Delay(int milliseconds);
  // The CSRF answer lacks the "csrf" member / answers 500.
  static Faults CsrfWithoutToken();
  static Faults CsrfStatus500();
  // The CSRF GET answers 200 with exactly `body` and opens no session.
  static Faults RawCsrfBody(std::string body);
  // The CSRF answer names `token` (JSON-escaped) instead of the session's, which stays
  // the only one the POST accepts.
  static Faults CsrfToken(std::string token);
  // Once the CSRF answer is sent, the server drops its connection without a word.
  static Faults CloseAfterCsrf();

  Kind GetKind() const { return m_kind; }
  // The number the fault was made with: a status, milliseconds or bytes a second; else 0.
  int Number() const { return m_number; }
  // The text the fault was made with: a body or a token; else empty.
  const std::string& Text() const { return m_text; }

 private:
  Faults(Kind kind, int number, std::string text);

  Kind m_kind = Kind::kNone;
  int m_number = 0;
  std::string m_text;
};

struct Options {
  std::string host = "127.0.0.1";
  // 0: an ephemeral port.
  int port = 0;
  // The server application's URI, such as "/plm" (may be empty).
  std::string uri = "/plm";
  std::string securityContext = "ctx-demo";
  Dataset dataset;
  // HTTPS with this certificate and key (PEM files) when both are set.
  std::string certFile;
  std::string keyFile;
  // Requests one connection may carry before the server closes it.
  int keepAliveMaxRequests = 100000;
};

class MockPlmServer {
 public:
  explicit MockPlmServer(Options options);
  ~MockPlmServer();
  MockPlmServer(const MockPlmServer&) = delete;
  MockPlmServer& operator=(const MockPlmServer&) = delete;

  // Binds and starts serving on a thread of its own. False when it cannot bind.
  bool Start();
  void Stop();

  int Port() const;
  const Options& GetOptions() const;
  // "http://127.0.0.1:PORT" (or https), without the URI.
  std::string Origin() const;

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();
  void SetFaults(const Faults& faults);
  void ClearFaults() { SetFaults(Faults{}); }
  // The token of the most recent CSRF answer.
  std::string LastToken() const;
  // Connections accepted so far.
  long ConnectionsAccepted() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace mockplm

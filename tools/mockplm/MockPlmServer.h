// A mock PLM server for tests and the demo: the CSRF resource and the version-graph
// resource over real HTTP(S), on loopback.
//
// "GET <uri>/resources/v1/application/CSRF" opens a session (a cookie) and answers the
// token bound to it. "POST <uri>/resources/v1/kvrt/versiongraph?..." answers 403 unless
// it carries that session's cookie, its token in "ZEL_CSRF_TOKEN" and the configured
// "SecurityContext"; otherwise it answers the version graphs of the requested ids from
// the dataset. Every request is recorded. Fault modes let a test break the exchange.
// Thread-safe: the server runs on its own threads; tests read and set it from theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// Ways to break the exchange. Each applies to every following request it names.
struct Faults {
  // Non-zero: the version-graph POST answers this status with `forcedBody`.
  int forcedStatus = 0;
  std::string forcedBody;
  // The POST answers 200 with text that is not JSON / with an empty body.
  bool notJson = false;
  bool emptyBody = false;
  // The POST announces a longer body than it sends, then closes the connection.
  bool closeMidBody = false;
  // Every answer waits this long first.
  int delayMs = 0;
  // The CSRF answer lacks the "csrf" member / answers 500.
  bool csrfWithoutCsrf = false;
  bool csrfStatus500 = false;
  // The POST sends the real answer chunked and closes before its last chunk.
  bool chunkedCutShort = false;
  // The POST sends half of the real answer, then resets the connection (TCP RST).
  bool resetMidBody = false;
  // Non-zero: the POST sends the real answer at this many bytes a second.
  int dripBytesPerSecond = 0;
  // Set: the CSRF GET answers 200 with exactly these bytes and opens no session.
  std::optional<std::string> rawCsrfBody;
  // Set: the CSRF answer names this token (JSON-escaped) instead of the session's, which
  // stays the only one the POST accepts.
  std::optional<std::string> csrfToken;
  // Once the CSRF answer is sent, the server drops its connection without a word.
  bool closeAfterCsrf = false;
  // Non-zero: the POST answers 200 with a version-graph answer of this many bytes (at least
  // 32) that lists no graph and is padded by a member of its own. It is written as it goes, so
  // the server holds none of it: an answer of a gigabyte costs the test program nothing.
  std::size_t streamedAnswerBytes = 0;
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

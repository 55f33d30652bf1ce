// A mock PLM server for tests and the demo: the CSRF resource and the version-graph
// resource over real HTTP(S), on loopback.
//
// "GET <uri>" + qorwire::kCsrfPath opens a session (a cookie) and answers the token bound
// to it. "POST <uri>" + qorwire::kVersionGraphPath answers 403 unless it carries that
// session's cookie, its token in the kCsrfTokenHeader header and the configured security
// context in kSecurityContextHeader; otherwise it answers the version graphs of the
// requested ids from the dataset. Every request is recorded (unless Options::recordRequests
// is false). Answers are compressed when the request accepts it (Options::compress), and
// paced as a slow link when told (Options::bytesPerSecond, delayMs). A Fault lets a test
// break the exchange.
// Thread-safe: the server runs on its own threads; tests read and set it from theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Fault.h"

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
// `dataset` as the JSON text that LoadDataset reads.
std::string DatasetJson(const Dataset& dataset);
// A small built-in dataset (the demo's).
Dataset SampleDataset();
// The dataset the serving programs' --data chooses: LoadDataset(path), or the sample when
// `path` is empty.
Dataset LoadDatasetOrSample(const std::string& path);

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
  // Answer bodies go compressed (Brotli, else gzip) when the request's Accept-Encoding
  // accepts it; a body shorter than 64 bytes never is, it would only grow.
  bool compress = true;
  // A slow link: each answer waits `delayMs` before its first byte, and its body goes at
  // `bytesPerSecond` (0: as fast as the loopback takes it).
  long long bytesPerSecond = 0;
  int delayMs = 0;
  // Non-empty: a version-graph POST whose body is not exactly this answers 400, so that a
  // server in another process can tell its client that the body differed.
  std::string requiredGraphBody;
  // False: no request is recorded, so that a server answering large bodies for long does
  // not grow; Requests() stays empty.
  bool recordRequests = true;
  // A request body longer than this answers 413, as a proxy's or server's body limit does;
  // 0: no limit of its own. Announced longer, it is refused before it is read.
  std::size_t maxBodyBytes = 0;
  // Bounds against hostile clients. A request whose line and header fields together pass
  // this, or with one field line past 8 KiB, answers 431 before more of it is read.
  std::size_t maxHeaderBytes = 64 * 1024;
  // A request's head must come whole this long after its first byte (else 408), and each
  // wait for more of its body ends then too.
  int readTimeoutMs = 5000;
  // Connections served at once, each by a worker of its own; later ones wait for a worker.
  int maxConnections = 64;
  // Sessions kept; opening one more drops the oldest, whose token is then refused.
  std::size_t maxSessions = 10000;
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
  // Breaks the following requests as `fault` says, until the next SetFault.
  void SetFault(const Fault& fault);
  void ClearFault() { SetFault(Fault{}); }
  // The token of the most recent CSRF answer.
  std::string LastToken() const;
  // Connections accepted so far.
  long ConnectionsAccepted() const;
  // Answers sent compressed so far.
  long CompressedAnswers() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace mockplm

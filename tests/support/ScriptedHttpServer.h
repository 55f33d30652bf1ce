// A loopback HTTP/1.1 server that answers each request with the next answer of its script,
// byte for byte: for the answers the mock PLM server does not give (a login wall's 302 and
// 401, a kept connection that the server drops when the next request arrives).
//
// Each answer is written as it is; kCloseInstead closes the connection after reading the
// request, without a word. After the script, requests get 500. Every wait is bounded; the
// server stops with the object. Thread-safe for what the test asks.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedHttpServer {
 public:
  // The answer that closes the connection instead.
  static inline const std::string kCloseInstead = "";

  // Throws std::runtime_error when no loopback socket can be bound.
  explicit ScriptedHttpServer(std::vector<std::string> answers);
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  // "http://127.0.0.1:PORT".
  std::string Origin() const;
  // The head of each request read so far (request line and header lines).
  std::vector<std::string> Requests() const;
  int ConnectionsAccepted() const { return m_accepted; }

 private:
  void Serve();
  // Serves one connection until its client or the script closes it.
  void ServeConnection(int fd);
  std::string NextAnswer();

  int m_port = 0;
  int m_listener = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_accepted{0};
  mutable std::mutex m_mutex;
  std::vector<std::string> m_answers;
  std::size_t m_next = 0;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

// "HTTP/1.1 <status>\r\n<headers>Content-Length: N\r\n\r\n<body>", kept alive.
std::string HttpAnswer(const std::string& status, const std::string& headerLines, const std::string& body);

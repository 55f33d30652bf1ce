// A mock PLM server in a process of its own, `bench_child serve WORDS...` (ServedSites.h), as
// a real server never runs in its client's process. In the benchmark's process the server
// shared the client's heap: it handed back and faulted in again some 18 MB for each answer,
// as often as the client's own frees made glibc trim, so the comparison followed the
// client's way of freeing rather than its work.
//
// The process serves on loopback until its standard input ends: when this holder goes, or
// when the benchmark dies (it is also killed with its parent). Used by one thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "OutputLines.h"

namespace qorbench {

class ServerProcess {
 public:
  // Starts the server of `words` and waits until it listens (a minute at the most); null
  // when it does not. `launcher` goes before the program, such as "ip netns exec NAME".
  static std::unique_ptr<ServerProcess> Start(const std::vector<std::string>& words,
                                              const std::vector<std::string>& launcher = {});
  // Starts the built `mockplm` program with `arguments` (which must choose port 0 or a free
  // one), as a user runs it, tied to this process, and waits until it listens (a minute at the
  // most); null when it does not. It ends on SIGTERM; it does not tell its codings.
  static std::unique_ptr<ServerProcess> StartMockProgram(const std::vector<std::string>& arguments);
  // Ends its input (a mock program also gets SIGTERM) and reaps it, killing it when it has not
  // ended within ten seconds.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int Port() const { return m_port; }
  // "http://127.0.0.1:PORT", without the URI.
  std::string Origin() const;
  // The answers it sent compressed so far; -1 when it does not tell within ten seconds.
  long CompressedAnswers();

 private:
  ServerProcess(StartedChild child, int stopSignal)
      : m_child(child), m_stopSignal(stopSignal), m_lines(child.output) {}
  // Its next line of output, waiting up to `timeout`; nothing when none came.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  static std::optional<long> Number(const std::optional<std::string>& line);

  StartedChild m_child;
  // What it gets besides the end of its input when it is to stop; 0: nothing.
  int m_stopSignal = 0;
  int m_port = 0;
  // Its output, as lines.
  mockplm::OutputLines m_lines;
};

}  // namespace qorbench

/*
 * Starts a mock server as a child process and talks to it over its standard input and output. Both
 * ways of starting wrap the child in a holder, read its first line to learn the port, and differ
 * in what that line looks like. Later questions use the same two pipes, one line out and one line
 * back, so they must come after the port line has been read and one at a time.
 */
#include "ServerProcess.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace qorbench {

namespace {

constexpr std::chrono::seconds kListenWait{60};
constexpr std::chrono::seconds kAnswerWait{10};
constexpr std::chrono::seconds kExitWait{10};

using Clock = std::chrono::steady_clock;

}  // namespace

std::unique_ptr<ServerProcess> ServerProcess::Start(const std::vector<std::string>& words,
                                                    const std::vector<std::string>& launcher) {
  // A process that ended must fail the write that asks it, not end this one.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> argv = launcher;
  argv.insert(argv.end(), {ProgramBeside("bench_child"), "serve"});
  argv.insert(argv.end(), words.begin(), words.end());
  const std::optional<StartedChild> child = StartChild(argv);
  if (!child) return nullptr;
  // The holder exists before the port is known, so that each null return below stops and reaps the
  // child through the destructor. The 0 means no signal: the end of its input is what ends this
  // server.
  std::unique_ptr<ServerProcess> process(new ServerProcess(*child, 0));
  const std::optional<long> port = Number(process->ReadLine(kListenWait));
  if (!port || *port <= 0) return nullptr;
  process->m_port = static_cast<int>(*port);
  return process;
}

std::unique_ptr<ServerProcess> ServerProcess::StartMockProgram(const std::vector<std::string>& arguments) {
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> argv = {ProgramBeside("bench_child"), "tied", ProgramBeside("mockplm")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::optional<StartedChild> child = StartChild(argv);
  if (!child) return nullptr;
  std::unique_ptr<ServerProcess> process(new ServerProcess(*child, SIGTERM));
  // "listening on http://127.0.0.1:PORT/URI"
  const std::optional<std::string> line = process->ReadLine(kListenWait);
  constexpr std::string_view kListening = "listening on http://127.0.0.1:";
  if (!line || !line->starts_with(kListening)) return nullptr;
  const std::string rest = line->substr(kListening.size());
  const std::optional<long> port = Number(rest.substr(0, rest.find('/')));
  if (!port || *port <= 0) return nullptr;
  process->m_port = static_cast<int>(*port);
  return process;
}

ServerProcess::~ServerProcess() { StopChild(m_child, m_stopSignal, kExitWait); }

std::string ServerProcess::Origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

long ServerProcess::CompressedAnswers() {
  static constexpr char kAsk[] = "compressed\n";
  // The size less one leaves out the closing null, so 11 bytes go out, newline included. A short
  // write counts as a failure, as the child would not have a whole line to answer.
  if (write(m_child.input, kAsk, sizeof kAsk - 1) != static_cast<ssize_t>(sizeof kAsk - 1)) return -1;
  return Number(ReadLine(kAnswerWait)).value_or(-1);
}

std::optional<std::string> ServerProcess::ReadLine(std::chrono::milliseconds timeout) {
  return m_lines.Next(timeout);
}

std::optional<long> ServerProcess::Number(const std::optional<std::string>& line) {
  // An empty line must be refused here: strtol would give 0 with `end` on the closing null, which
  // passes the test below as a valid number. That test refuses trailing text, such as "12 ms".
  if (!line || line->empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(line->c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return value;
}

}  // namespace qorbench

#include "MockServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace hvkweb {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kProgramName = "mockplm";
constexpr std::chrono::milliseconds kStopBound{5000};

std::filesystem::path ProgramBesideHvkweb() {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return {};
  return self.parent_path() / kProgramName;
}

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGCHLD);
  return signals;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void ExecServer(const char* path, char* const* argv, pid_t parent, int output) {
  // Ends the server with hvkweb, even when hvkweb is killed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (output >= 0 && dup2(output, STDOUT_FILENO) < 0) _exit(127);
  execv(path, argv);
  _exit(127);
}

// Waits for `pid` to end by `deadline`: its exit code (128 + the signal that ended it), or
// nothing when it still runs.
std::optional<int> WaitForExit(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (ended < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) return std::nullopt;
    usleep(10 * 1000);
  }
}

}  // namespace

bool MockServerProcess::Start(const std::vector<std::string>& arguments, bool captureOutput, std::string& error) {
  const std::filesystem::path program = ProgramBesideHvkweb();
  if (program.empty() || access(program.c_str(), X_OK) != 0) {
    error = "cannot find the mock server program " + std::string(kProgramName) + " beside hvkweb";
    return false;
  }
  const std::string path = program.string();
  std::vector<std::string> words = {path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipeEnds[2] = {-1, -1};
  if (captureOutput && pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = "cannot make a pipe for the mock server's output";
    return false;
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) ExecServer(path.c_str(), argv.data(), parent, pipeEnds[1]);
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  if (child < 0) {
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);
    error = "cannot start the mock server program";
    return false;
  }
  m_pid = child;
  m_output = pipeEnds[0];
  if (m_output >= 0) m_lines.emplace(m_output);
  return true;
}

std::optional<std::string> MockServerProcess::ReadLine(std::chrono::milliseconds timeout) {
  if (!m_lines) return std::nullopt;
  return m_lines->Next(timeout);
}

int MockServerProcess::ServeUntilSignal() {
  if (m_pid < 0) return -1;
  // Taken by the wait below rather than by their default action, which would end hvkweb
  // before it ends the server. One that came before still ends the server, through the kernel.
  const sigset_t signals = StopSignals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  for (;;) {
    // Looks at the child now and then as well, in case its SIGCHLD went elsewhere.
    const timespec interval{1, 0};
    const int received = sigtimedwait(&signals, nullptr, &interval);
    if (received == SIGINT || received == SIGTERM) return Stop();
    if (const std::optional<int> code = WaitForExit(m_pid, Clock::now())) {
      m_pid = -1;
      return *code;
    }
  }
}

int MockServerProcess::Stop() {
  m_lines.reset();
  if (m_output >= 0) close(m_output);
  m_output = -1;
  if (m_pid < 0) return -1;
  const pid_t pid = m_pid;
  m_pid = -1;
  kill(pid, SIGTERM);
  if (const std::optional<int> code = WaitForExit(pid, Clock::now() + kStopBound)) return *code;
  kill(pid, SIGKILL);
  return WaitForExit(pid, Clock::now() + kStopBound).value_or(-1);
}

}  // namespace hvkweb

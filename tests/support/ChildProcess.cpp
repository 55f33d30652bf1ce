#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>

#include "QORNoThrow.h"

extern char** environ;

namespace {

std::vector<std::string> Environment(const EnvChanges& changes) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      values[name] = *value;
    } else {
      values.erase(name);
    }
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : values) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The two ends of a channel to the child: the test reads fds[0], the child writes fds[1].
struct Ends {
  int fds[2] = {-1, -1};
  Ends() = default;
  Ends(const Ends&) = delete;
  Ends& operator=(const Ends&) = delete;
  ~Ends() {
    for (const int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  int Take(int end) { return std::exchange(fds[end], -1); }
};

struct Pipe : Ends {
  Pipe() {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  }
};

// A pseudo-terminal in raw mode, so that the bytes written arrive as they were.
struct Terminal : Ends {
  Terminal() {
    termios raw{};
    if (openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    for (const int fd : fds) fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (tcgetattr(fds[1], &raw) != 0) throw std::runtime_error("tcgetattr failed");
    cfmakeraw(&raw);
    if (tcsetattr(fds[1], TCSANOW, &raw) != 0) throw std::runtime_error("tcsetattr failed");
  }
};

// Starts `argv` with stdout and stderr on the given pipes' write ends (stderr may share).
pid_t Spawn(const std::vector<std::string>& argv, const EnvChanges& env, int outFd, int errFd,
            const std::string& workDir, const std::string& stdinPath = "/dev/null") {
  std::vector<std::string> args = argv;
  std::vector<std::string> entries = Environment(env);
  std::vector<char*> argPointers = Pointers(args);
  std::vector<char*> envPointers = Pointers(entries);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid = -1;
  const int failed =
      posix_spawnp(&pid, argPointers[0], &actions, nullptr, argPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
  return pid;
}

// A child still writing after this long is hung; the test fails instead of waiting on.
constexpr std::chrono::seconds kLongestRun{300};

// Reads both streams to their ends, together so neither pipe fills up. False when the
// deadline passed first.
bool Drain(int outFd, int errFd, std::string& out, std::string& err) {
  const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // A terminal's side answers EIO, not 0, once the child's side is closed.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      fds[i].fd = -1;
      --open;
    }
  }
  return true;
}

// Runs `argv` to its end with stderr on `err`.
ProcessResult Collect(const std::vector<std::string>& argv, const EnvChanges& env, const std::string& workDir,
                      Ends& err, const std::string& stdinPath = "/dev/null") {
  const auto start = std::chrono::steady_clock::now();
  Pipe out;
  const pid_t pid = Spawn(argv, env, out.fds[1], err.fds[1], workDir, stdinPath);
  close(out.Take(1));
  close(err.Take(1));
  ProcessResult result;
  if (!Drain(out.fds[0], err.fds[0], result.out, result.err)) {
    kill(pid, SIGKILL);
    result.err += "\n[killed: still running after " + std::to_string(kLongestRun.count()) + " s]";
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = ExitCodeOf(status);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

// Everything `fd` gives until its end, or until `deadline`; false when the deadline came first.
bool ReadUntilEnd(int fd, std::chrono::steady_clock::time_point deadline, std::string& out) {
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled == 0) return false;
    if (polled < 0) continue;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got > 0) out.append(buffer, static_cast<std::size_t>(got));
  }
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = write(fd, text.data(), text.size());
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

// The whole text of a small file of /proc, with the bytes that reading it took.
std::string ReadProcFile(const char* path, long long& bytesRead) {
  std::string text;
  bytesRead = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
    bytesRead += got;
  }
  close(fd);
  return text;
}

// The number after `key` in a /proc text of "key value" lines, or -1.
long long ValueAfter(const std::string& text, std::string_view key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + key.size());
}

}  // namespace

ProcessResult RunProgram(const std::vector<std::string>& argv, const EnvChanges& env,
                         const std::string& workDir, const std::string& stdinPath) {
  Pipe err;
  return Collect(argv, env, workDir, err, stdinPath);
}

ProcessResult RunProgramOnTerminal(const std::vector<std::string>& argv, const EnvChanges& env) {
  Terminal err;
  return Collect(argv, env, "", err);
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv) {
  Pipe out;
  // stderr goes to the test's own, where a failure shows it.
  m_pid = Spawn(argv, {}, out.fds[1], 2, "");
  close(out.Take(1));
  m_out = out.Take(0);
}

BackgroundProcess::~BackgroundProcess() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  if (m_out >= 0) close(m_out);
}

std::optional<std::string> BackgroundProcess::ReadLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
      std::string line = m_buffer.substr(0, end);
      m_buffer.erase(0, end + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd = {m_out, POLLIN, 0};
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buffer[1024];
    const ssize_t n = read(m_out, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    m_buffer.append(buffer, static_cast<std::size_t>(n));
  }
}

void BackgroundProcess::Signal(int signal) const { kill(m_pid, signal); }

int BackgroundProcess::Wait(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (waitpid(m_pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  m_pid = -1;
  return ExitCodeOf(status);
}

std::string ChildOutcome::Describe() const {
  if (timedOut) return "the child ran past its deadline";
  if (exitCode > 128) return "the child was ended by signal " + std::to_string(exitCode - 128);
  if (exitCode != 0) return "the child ended with code " + std::to_string(exitCode);
  return report;
}

ChildOutcome RunInChild(const std::function<std::string()>& body, std::chrono::milliseconds deadline) {
  Pipe channel;
  const auto end = std::chrono::steady_clock::now() + deadline;
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child leaves here, whatever the body does: it must never go on as the test program.
    const std::string report =
        QORNoThrow(std::string("the body threw std::bad_alloc"), std::string("the body threw"), body);
    WriteAll(channel.fds[1], report);
    _exit(0);
  }
  close(channel.Take(1));
  ChildOutcome outcome;
  const bool ended = ReadUntilEnd(channel.fds[0], end, outcome.report);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.timedOut = !ended;
  outcome.exitCode = ExitCodeOf(status);
  return outcome;
}

bool LimitAddressSpace(std::size_t bytes) {
  long long ignored = 0;
  // The first field of statm: the pages mapped.
  const long long pages = std::atoll(ReadProcFile("/proc/self/statm", ignored).c_str());
  if (pages <= 0) return false;
  const auto mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{mapped + bytes, mapped + bytes};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

long long BytesReadBy(const std::function<void()>& action) {
  // The counter a reading shows leaves that reading out: the first is counted with it, the
  // second without, so that the two differ by what the action read alone.
  long long first = 0;
  long long second = 0;
  const long long before = ValueAfter(ReadProcFile("/proc/self/io", first), "rchar: ");
  action();
  const long long after = ValueAfter(ReadProcFile("/proc/self/io", second), "rchar: ");
  if (before < 0 || after < 0) return -1;
  return after - (before + first);
}

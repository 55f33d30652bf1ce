#include "ChildRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace qorbench {

namespace {

// This process's environment with `env` set on top, as "NAME=value" texts.
std::vector<std::string> MergedEnvironment(const Environment& env) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    // An inherited entry that env also names is left out, so that env's value is the one the child
    // finds.
    for (const auto& [set, value] : env) replaced = replaced || set == name;
    if (!replaced) merged.push_back(text);
  }
  for (const auto& [name, value] : env) merged.push_back(name + "=" + value);
  return merged;
}

// The pointers aim into texts, which must stay alive and unchanged until posix_spawn has returned.
// The closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// File actions freed on every path.
class Actions {
 public:
  Actions() { m_ready = posix_spawn_file_actions_init(&m_actions) == 0; }
  ~Actions() {
    if (m_ready) posix_spawn_file_actions_destroy(&m_actions);
  }
  Actions(const Actions&) = delete;
  Actions& operator=(const Actions&) = delete;
  bool Ready() const { return m_ready; }
  posix_spawn_file_actions_t* get() { return &m_actions; }

 private:
  posix_spawn_file_actions_t m_actions;
  bool m_ready = false;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

using Clock = std::chrono::steady_clock;

// Waits for `pid` to end by `deadline` (none: for as long as it takes) and reaps it. A pid
// that is no child of ours counts as ended, with exit code 127.
bool ReapedBy(pid_t pid, std::optional<Clock::time_point> deadline, int& status, rusage& usage) {
  // A pidfd wakes the wait the moment the child ends, which a timed figure needs.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    const pid_t got = wait4(pid, &status, deadline ? WNOHANG : 0, &usage);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) {
      status = 127 << 8;
      break;
    }
    if (got == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0) {
        if (pidfd >= 0) close(pidfd);
        return false;
      }
      if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        (void)poll(&ended, 1, static_cast<int>(left.count()));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }
  if (pidfd >= 0) close(pidfd);
  return true;
}

// Reaps `pid`, killing it first when it has not ended within `limit`. True when it ended by
// itself.
bool ReapedWithin(pid_t pid, std::chrono::milliseconds limit, int& status, rusage& usage) {
  if (ReapedBy(pid, Clock::now() + limit, status, usage)) return true;
  kill(pid, SIGKILL);
  (void)ReapedBy(pid, std::nullopt, status, usage);
  return false;
}

void Discard(Actions& actions, int fd) {
  (void)posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", O_WRONLY, 0);
}

// Starts `argv` with `actions` and this process's environment with `env` on top; -1 when
// it cannot be started.
pid_t Spawn(const std::vector<std::string>& argv, const Environment& env, Actions& actions) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = MergedEnvironment(env);
  const std::vector<char*> argp = Pointers(arguments);
  const std::vector<char*> envp = Pointers(variables);
  pid_t pid = -1;
  if (posix_spawn(&pid, argp[0], actions.get(), nullptr, argp.data(), envp.data()) != 0) return -1;
  return pid;
}

ChildOutcome Outcome(int status, const rusage& usage, Clock::time_point start) {
  ChildOutcome outcome;
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.maxRssBytes = static_cast<double>(usage.ru_maxrss) * 1024;
  return outcome;
}

}  // namespace

std::string ProgramBeside(const std::string& name) {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return name;
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.find_last_of('/') + 1) + name;
}

std::optional<ChildOutcome> RunChild(const std::vector<std::string>& argv, const Environment& env,
                                     bool keepOutput) {
  Actions actions;
  int out[2] = {-1, -1};
  if (!actions.Ready() || (keepOutput && pipe(out) != 0)) return std::nullopt;
  (void)posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  // What a program says on stderr (hvkweb notes the replay each run) is no figure.
  Discard(actions, 2);
  if (keepOutput) {
    (void)posix_spawn_file_actions_adddup2(actions.get(), out[1], 1);
    (void)posix_spawn_file_actions_addclose(actions.get(), out[0]);
  } else {
    Discard(actions, 1);
  }
  const auto start = Clock::now();
  const pid_t pid = Spawn(argv, env, actions);
  std::string kept;
  if (keepOutput) {
    close(out[1]);
    if (pid > 0) kept = ReadAll(out[0]);
    close(out[0]);
  }
  if (pid <= 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (!ReapedBy(pid, std::nullopt, status, usage)) return std::nullopt;
  ChildOutcome outcome = Outcome(status, usage, start);
  outcome.out = std::move(kept);
  return outcome;
}

std::optional<ChildOutcome> RunChildWithin(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                                           const ChildFiles& files, const Environment& env) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = MergedEnvironment(env);
  const std::vector<char*> argp = Pointers(arguments);
  const std::vector<char*> envp = Pointers(variables);
  const char* out = files.out.empty() ? "/dev/null" : files.out.c_str();
  const char* err = files.err.empty() ? "/dev/null" : files.err.c_str();
  const pid_t parent = getpid();
  const auto start = Clock::now();
  // fork rather than posix_spawn: the child is tied to this process, killed when it dies, so
  // no run outlives a benchmark that was killed. Only async-signal-safe calls follow.
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  const bool ended = ReapedWithin(pid, limit, status, usage);
  ChildOutcome outcome = Outcome(status, usage, start);
  outcome.timedOut = !ended;
  return outcome;
}

std::optional<StartedChild> StartChild(const std::vector<std::string>& argv) {
  Actions actions;
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (!actions.Ready() || pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return std::nullopt;
  }
  (void)posix_spawn_file_actions_adddup2(actions.get(), in[0], 0);
  (void)posix_spawn_file_actions_adddup2(actions.get(), out[1], 1);
  Discard(actions, 2);
  const pid_t pid = Spawn(argv, {}, actions);
  close(in[0]);
  close(out[1]);
  if (pid <= 0) {
    close(in[1]);
    close(out[0]);
    return std::nullopt;
  }
  return StartedChild{pid, in[1], out[0]};
}

void StopChild(StartedChild& child, int signal, std::chrono::milliseconds grace) {
  if (child.pid <= 0) return;
  close(child.input);
  if (signal != 0) kill(child.pid, signal);
  int status = 0;
  rusage usage{};
  (void)ReapedWithin(child.pid, grace, status, usage);
  close(child.output);
  child = StartedChild{};
}

std::optional<ChildOutcome> MeasuredRun(const std::vector<std::string>& argv, const Environment& env) {
  std::vector<std::string> launcher = {ProgramBeside("bench_child"), "measure"};
  launcher.insert(launcher.end(), argv.begin(), argv.end());
  const std::optional<ChildOutcome> run = RunChild(launcher, env, true);
  // This tests the launcher's exit code; the one in the returned outcome comes from the parsed
  // line.
  if (!run || run->exitCode != 0) return std::nullopt;
  return ParseOutcomeLine(run->out);
}

std::string OutcomeLine(const ChildOutcome& outcome) {
  std::ostringstream line;
  // Seventeen significant digits are enough to read the same double back.
  line.precision(17);
  line << outcome.exitCode << ' ' << outcome.seconds << ' ' << outcome.maxRssBytes << '\n';
  return line.str();
}

std::optional<ChildOutcome> ParseOutcomeLine(const std::string& line) {
  std::istringstream fields(line);
  ChildOutcome outcome;
  if (!(fields >> outcome.exitCode >> outcome.seconds >> outcome.maxRssBytes)) return std::nullopt;
  return outcome;
}

}  // namespace qorbench

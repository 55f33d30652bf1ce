/*
 * Starts real server programs for a test, waits until they accept connections and ends them with
 * their process group. WriteConfig fills a template into the object's folder, Start spawns the
 * program and polls its port, and Stop ends and reaps it. m_pid and m_reaped carry the state
 * between calls: m_pid is -1 when nothing is left to stop, and m_reaped tells that waitpid has
 * already collected the program. Stop must run before a second Start, which overwrites m_pid.
 */
#include "RealProgram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "ChildProcess.h"
#include "NamespacePair.h"
#include "TestEnv.h"

extern char** environ;

namespace {

// An open socket, closed on every path.
class Socket {
 public:
  Socket() : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (m_fd >= 0) close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exited with code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

// Starts `argv` in a process group of its own, stdin from /dev/null, stdout and stderr
// appended to `logPath`. Answers the pid, or -1 with `error` set.
pid_t SpawnInOwnGroup(const std::vector<std::string>& argv, const std::string& logPath, std::string& error) {
  // posix_spawnp wants writable char pointers, hence the copy; `args` must not change once they
  // are taken.
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The actions run in order: stdout is opened first, then stderr becomes a copy of it, so both
  // append to one file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group with the child's own pid as its id, which lets Stop signal the whole
  // group as -m_pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed == 0) return pid;
  error = "cannot start " + argv[0] + ": " + std::strerror(failed);
  return -1;
}

}  // namespace

std::string DeploymentFile(const std::string& name) { return std::string(QOR_DEPLOYMENT_DIR) + "/" + name; }

std::string FillPlaceholders(std::string text, const Placeholders& values) {
  // Searching goes on behind the inserted value, so a value that contains its own placeholder does
  // not loop for ever.
  for (const auto& [name, value] : values) {
    const std::string placeholder = "@" + name + "@";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  // A placeholder is @ and capitals; an e-mail address or a variable of the program is not.
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    // The next @ is tried as an opening one too, even if it closed this pair: in a@b @DIR@ the
    // pair around "b " is passed over and DIR is still found.
    const std::size_t end = text.find('@', at + 1);
    if (end == std::string::npos) break;
    const std::string inner = text.substr(at + 1, end - at - 1);
    const bool isPlaceholder =
        !inner.empty() && inner.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos;
    if (isPlaceholder) throw std::runtime_error("placeholder @" + inner + "@ left unfilled");
  }
  return text;
}

std::optional<std::string> InstalledProgram(const std::string& program) {
  std::string folders = "/usr/sbin:/usr/lib/squid";
  if (const char* path = std::getenv("PATH")) folders = std::string(path) + ":" + folders;
  std::size_t start = 0;
  // Empty entries are skipped: "/a::/b" gives 0 to 2, an empty 3 to 3, then 4 to 6, and start 7
  // ends the loop.
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

int FreeLoopbackPort() {
  const Socket socket;
  sockaddr_in address = Loopback(0);
  if (socket.Fd() < 0 || bind(socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot bind a loopback socket");
  }
  socklen_t length = sizeof address;
  if (getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot read the bound port");
  }
  return ntohs(address.sin_port);
}

bool LoopbackPortOpen(int port) {
  const Socket socket;
  const sockaddr_in address = Loopback(port);
  return socket.Fd() >= 0 && connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::string RunTool(const std::vector<std::string>& argv) {
  const ProcessResult run = RunProgram(argv);
  if (run.exitCode != 0) throw std::runtime_error(argv[0] + " failed: " + run.err);
  return run.out;
}

// The port is fixed here, before any start, so Listen() can go into a configuration first; each
// later Start uses the same one.
RealProgram::RealProgram(std::string name) : m_name(std::move(name)), m_port(FreeLoopbackPort()) {
  // nginx's workers, squid and haproxy may run as another user; they write their logs here.
  std::filesystem::permissions(m_dir.Path(), std::filesystem::perms::all);
}

RealProgram::~RealProgram() { Stop(); }

std::string RealProgram::WriteConfig(const std::string& name, const std::string& templatePath,
                                     const Placeholders& values, const std::string& extra) const {
  // DIR and LISTEN are filled before `values`, so a value must not contain their placeholders.
  // `extra` is appended after the filling and is neither filled nor checked.
  Placeholders all = {{"DIR", Dir()}, {"LISTEN", Listen()}};
  all.insert(all.end(), values.begin(), values.end());
  return WriteFile(name, FillPlaceholders(ReadFile(templatePath), all) + extra);
}

bool RealProgram::Start(const std::vector<std::string>& argv, const std::string& netns,
                        std::chrono::milliseconds within) {
  m_error.clear();
  // An earlier run leaves this true, and m_Ended would then report the new program as ended at
  // once.
  m_reaped = false;
  m_pid = SpawnInOwnGroup(argv, Dir() + "/" + m_name + ".out", m_error);
  if (m_pid < 0) return false;
  const auto ready = [&] {
    return netns.empty() ? LoopbackPortOpen(m_port) : NamespacePair::PortOpen(netns, "127.0.0.1", m_port);
  };
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    // Asked before the port, so a program that failed to start is reported even if something else
    // answers there. The program must stay in the foreground: once its first process exits, it
    // counts as ended.
    if (m_Ended()) {
      m_error = m_name + " " + m_howEnded + " before it was ready: " + Output();
      Stop();
      return false;
    }
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  m_error = m_name + " was not ready within " + std::to_string(within.count()) + " ms: " + Output();
  Stop();
  return false;
}

void RealProgram::Stop(std::chrono::milliseconds grace) {
  if (m_pid < 0) return;
  if (!m_reaped) kill(m_pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!m_Ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Its group holds what it started (nginx's workers, squid's helpers): none outlives it.
  kill(-m_pid, SIGKILL);
  if (!m_reaped) waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}

bool RealProgram::m_Ended() {
  if (m_reaped) return true;
  int status = 0;
  // WNOHANG answers 0 while the program runs. The status can be collected only once, so m_reaped
  // and m_howEnded keep the outcome.
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
  m_howEnded = StatusText(status);
  m_reaped = true;
  return true;
}

// SpawnInOwnGroup appends, so this holds the output of earlier starts of the same object too.
std::string RealProgram::Output() const { return Log(m_name + ".out"); }

std::string RealProgram::Log(const std::string& file) const { return ReadFile(Dir() + "/" + file); }

#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "QORNoThrow.h"

namespace {

using Clock = std::chrono::steady_clock;

// Everything `fd` gives until its end, or until `deadline`; false when the deadline came first.
bool ReadUntilEnd(int fd, Clock::time_point deadline, std::string& out) {
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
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

std::string ChildOutcome::Describe() const {
  if (timedOut) return "the child ran past its deadline";
  if (exitCode > 128) return "the child was ended by signal " + std::to_string(exitCode - 128);
  if (exitCode != 0) return "the child ended with code " + std::to_string(exitCode);
  return report;
}

ChildOutcome RunInChild(const std::function<std::string()>& body, std::chrono::milliseconds deadline) {
  ChildOutcome outcome;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    outcome.report = "no pipe";
    return outcome;
  }
  const Clock::time_point end = Clock::now() + deadline;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    // The child leaves here, whatever the body does: it must never go on as the test program.
    const std::string report =
        QORNoThrow(std::string("the body threw std::bad_alloc"), std::string("the body threw"), body);
    WriteAll(pipeFds[1], report);
    _exit(0);
  }
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    outcome.report = "no child";
    return outcome;
  }
  std::string report;
  const bool ended = ReadUntilEnd(pipeFds[0], end, report);
  close(pipeFds[0]);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  outcome.timedOut = !ended;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.report = std::move(report);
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

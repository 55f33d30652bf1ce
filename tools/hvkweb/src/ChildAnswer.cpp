#include "ChildAnswer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace hvkweb {

namespace {

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int& Get() { return m_fd; }
  void Close() {
    if (m_fd >= 0) (void)close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

[[noreturn]] void AnswerAndLeave(int fd, const std::function<bool(std::string&)>& work) {
  std::string text;
  const char ok = work(text) ? '1' : '0';
  const bool written = WriteAll(fd, &ok, 1) && WriteAll(fd, text.data(), text.size());
  // Nothing of the parent's (buffers, exit handlers) may run twice.
  _exit(written ? 0 : 1);
}

// Reads `fd` to its end or until `deadline`; false when the time ran out.
bool ReadUntil(int fd, std::chrono::steady_clock::time_point deadline, std::string& read) {
  char buffer[65536];
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wanted{fd, POLLIN, 0};
    const int ready = poll(&wanted, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0) continue;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    read.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

ChildAnswer RunWithin(double seconds, const std::function<bool(std::string&)>& work) {
  ChildAnswer answer;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return answer;
  Descriptor readEnd;
  Descriptor writeEnd;
  readEnd.Get() = fds[0];
  writeEnd.Get() = fds[1];
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  const pid_t child = fork();
  if (child < 0) return answer;
  if (child == 0) {
    readEnd.Close();
    AnswerAndLeave(writeEnd.Get(), work);
  }
  writeEnd.Close();
  std::string read;
  answer.timedOut = !ReadUntil(readEnd.Get(), deadline, read);
  if (answer.timedOut) (void)kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (answer.timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || read.empty()) return answer;
  answer.ok = read.front() == '1';
  answer.text = read.substr(1);
  return answer;
}

}  // namespace hvkweb

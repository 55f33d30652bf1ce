#include "InputText.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>

#include "CliChecks.h"

namespace hvkweb {

namespace {

// A descriptor closed once, unless it is stdin, which the process keeps.
class InputDescriptor {
 public:
  explicit InputDescriptor(const std::string& source)
      : m_fd(source == "-" ? STDIN_FILENO : open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)),
        m_owned(source != "-") {}
  ~InputDescriptor() {
    if (m_owned && m_fd >= 0) (void)close(m_fd);
  }
  InputDescriptor(const InputDescriptor&) = delete;
  InputDescriptor& operator=(const InputDescriptor&) = delete;
  int Get() const { return m_fd; }
  bool Owned() const { return m_owned; }

 private:
  int m_fd;
  bool m_owned;
};

std::string Because(int error) { return std::strerror(error); }

// Why a descriptor of this kind is not read; empty for a regular file or a stream.
std::string WhyNotRead(const struct stat& status, int fd) {
  if (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return {};
  if (S_ISCHR(status.st_mode) && isatty(fd) == 1) return {};
  if (S_ISDIR(status.st_mode)) return "it is a folder, not a file";
  if (S_ISCHR(status.st_mode)) return "it is a character device, not a file";
  if (S_ISBLK(status.st_mode)) return "it is a block device, not a file";
  return "it is not a regular file";
}

std::string TooLarge(std::uint64_t maxBytes) {
  return "it holds more than " + std::to_string(maxBytes) + " bytes, the limit of --max-input";
}

// Waits until the stream has something to tell, also the end: a FIFO that no writer opened
// yet reads as empty rather than as what its writer will send.
bool AwaitInput(int fd) {
  pollfd wanted{fd, POLLIN, 0};
  int ready = 0;
  while ((ready = poll(&wanted, 1, -1)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

// Appends at most `room` + 1 bytes of `fd` to `text`, so that one byte too many tells
// that the input was over its limit. False with errno set when a read fails.
bool ReadUpTo(int fd, std::uint64_t room, std::string& text) {
  constexpr std::size_t kChunk = 1 << 16;
  while (true) {
    const std::size_t have = text.size();
    if (have > room) return true;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, room + 1 - have));
    text.resize(have + want);
    const ssize_t got = read(fd, text.data() + have, want);
    text.resize(have + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got == 0) return true;
    if (got > 0) continue;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !AwaitInput(fd)) return false;
  }
}

std::string ReadFrom(const InputDescriptor& input, std::uint64_t maxBytes, std::string& text) {
  const int fd = input.Get();
  struct stat status {};
  if (fstat(fd, &status) != 0) return Because(errno);
  if (std::string why = WhyNotRead(status, fd); !why.empty()) return why;
  // A regular file is read into room of its size, and on only when it grew meanwhile (or
  // tells no size, as those of /proc do).
  std::uint64_t expected = maxBytes;
  if (S_ISREG(status.st_mode)) {
    expected = static_cast<std::uint64_t>(status.st_size);
    if (expected > maxBytes) return TooLarge(maxBytes);
    text.reserve(static_cast<std::size_t>(expected) + 1);
  }
  // Opened without waiting (a FIFO without writer would block the open); reads may wait.
  if (input.Owned()) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Because(errno);
  }
  if (S_ISFIFO(status.st_mode) && !AwaitInput(fd)) return Because(errno);
  if (!ReadUpTo(fd, expected, text)) return Because(errno);
  if (text.size() > expected && expected < maxBytes && !ReadUpTo(fd, maxBytes, text)) return Because(errno);
  if (text.size() > maxBytes) return TooLarge(maxBytes);
  return {};
}

}  // namespace

void AddMaxInputOption(CLI::App& command, std::uint64_t& maxBytes) {
  maxBytes = kDefaultMaxInputBytes;
  command
      .add_option("--max-input", maxBytes,
                  "Largest file or stdin read for ids or a body: bytes, or with K, M or G (powers of 1024)")
      ->transform(ByteSizeTransform())
      ->type_name("SIZE")
      ->capture_default_str();
}

std::string InputName(const std::string& source) { return source == "-" ? "stdin" : source; }

bool ReadInputText(const std::string& source, std::uint64_t maxBytes, std::string& text, std::string& error) {
  text.clear();
  const InputDescriptor input(source);
  std::string why = input.Get() < 0 ? Because(errno) : ReadFrom(input, maxBytes, text);
  if (why.empty()) return true;
  text = std::string();
  error = "cannot read " + InputName(source) + ": " + why;
  return false;
}

}  // namespace hvkweb

/*
 * Reads this process's resident memory, trims its heap, and runs work in a forked child so that
 * the work's allocations stay out of the parent. The child sends its doubles as raw bytes through
 * a pipe, and its exit status tells whether they were all written.
 */
#include "ProcessMemory.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace qorbench {

namespace {

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // write may take only part of the data, so the loop goes on from where it stopped.
    const ssize_t written = write(fd, bytes, size);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::vector<double> ReadAll(int fd) {
  std::vector<double> numbers;
  double number = 0;
  while (read(fd, &number, sizeof number) == static_cast<ssize_t>(sizeof number)) numbers.push_back(number);
  return numbers;
}

}  // namespace

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void ReleaseFreeHeap() { (void)malloc_trim(0); }

std::optional<std::vector<double>> RunInChild(const std::function<std::vector<double>()>& work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  // Output still buffered at the fork would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    close(pipeFds[0]);
    const std::vector<double> numbers = work();
    const bool sent = WriteAll(pipeFds[1], numbers.data(), numbers.size() * sizeof(double));
    // Skip the parent's atexit handlers and static destructors.
    _exit(sent ? 0 : 1);
  }
  // While the parent held a write end itself, ReadAll would never see the end of the pipe.
  close(pipeFds[1]);
  // Read before waiting: a child with more numbers than the pipe holds blocks in write until they
  // are read, and waitpid would not return.
  std::vector<double> numbers = ReadAll(pipeFds[0]);
  close(pipeFds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return numbers;
}

}  // namespace qorbench

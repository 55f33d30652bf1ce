/*
 * Reads what a started server program reveals about itself: its origin from the first line it
 * prints, and its child process and memory figures from Linux's /proc.
 */
#include "ServerProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

std::string ListeningOrigin(BackgroundProcess& program) {
  const std::string line = program.ReadLine().value_or("");
  const std::string prefix = "listening on ";
  EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
  if (!line.starts_with(prefix)) return {};
  const std::string url = line.substr(prefix.size());
  return url.substr(0, url.rfind('/'));
}

pid_t ServingPid(pid_t program) {
  const std::string path = "/proc/" + std::to_string(program) + "/task/" + std::to_string(program) + "/children";
  std::ifstream children(path);
  long child = 0;
  // A program without children leaves nothing to extract, so its own pid is answered.
  return children >> child && child > 0 ? static_cast<pid_t>(child) : program;
}

long StatusKiB(pid_t pid, const char* field) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return -1;
  // The space after the colon matches any run of blanks, tabs too.
  const std::string format = std::string(field) + ": %ld kB";
  long kib = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, format.c_str(), &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

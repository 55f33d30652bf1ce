// Runs a part of a test in a child process of its own, so that what would end or hang the
// test program (an abort, memory running out, a read that never returns) ends or hangs only
// the child, which the test then judges by how it ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

struct ChildOutcome {
  // The child ran past its deadline and was killed.
  bool timedOut = false;
  // 0 when the body returned, else 128 + the signal that ended the child.
  int exitCode = -1;
  // What the body answered.
  std::string report;

  // The report when the body returned, else how the child ended.
  std::string Describe() const;
};

// Forks, runs `body` in the child and answers its report. The child is killed once
// `deadline` has passed. The child leaves without running the test program's exit code,
// so a body reports only through what it answers.
ChildOutcome RunInChild(const std::function<std::string()>& body, std::chrono::milliseconds deadline);

// In a child: lets the process map at most `bytes` more address space than it has mapped now
// (RLIMIT_AS), so that an allocation beyond fails as it would on a full machine. False when
// the limit cannot be set.
bool LimitAddressSpace(std::size_t bytes);

// The bytes this process read with read() and its kin while `action` ran (from
// /proc/self/io); -1 when that cannot be told.
long long BytesReadBy(const std::function<void()>& action);

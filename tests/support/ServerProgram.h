// Facts of a serving program that a test started (mockplm, hvkweb mock-server): where it
// listens, which process serves, how much memory that process holds.
#pragma once

#include <sys/types.h>

#include <string>

#include "ChildProcess.h"

// The origin of the server a started program says it listens on ("listening on
// <origin>/<uri>"); empty, with a test failure, when its first line says something else.
std::string ListeningOrigin(BackgroundProcess& program);

// The process that serves for `program`: its first child when it has one (hvkweb runs the
// server as a program of its own), else `program` itself.
pid_t ServingPid(pid_t program);

// A "kB" line of /proc/PID/status, such as "VmRSS" or "VmHWM"; -1 when it cannot be read.
long StatusKiB(pid_t pid, const char* field);

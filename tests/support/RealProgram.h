// Real server programs from the system's packages (nginx, haproxy, squid) that a test starts
// in the foreground with a configuration of its own, written into a temporary folder.
//
// The configurations are the files of docs/deployment/, whose @NAME@ placeholders the test
// fills, so a test runs the very file that the document shows. A program runs in a process
// group of its own, its stdout and stderr go to DIR/NAME.out, and it is ended by its id
// (SIGTERM, then SIGKILL to its group after a bounded wait) when the object goes. Every wait
// is bounded. Used by one test thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestEnv.h"

// Placeholder names (without the @) and their values.
using Placeholders = std::vector<std::pair<std::string, std::string>>;

// The path of docs/deployment/NAME.
std::string DeploymentFile(const std::string& name);

// `text` with every @NAME@ of `values` replaced. Throws std::runtime_error when a placeholder
// is left, so a configuration never starts half filled.
std::string FillPlaceholders(std::string text, const Placeholders& values);

// The full path of `program` when it is installed (on PATH or in /usr/sbin, /usr/lib/squid).
std::optional<std::string> InstalledProgram(const std::string& program);

// A loopback TCP port on which nothing listened a moment ago: bound to port 0, then released.
int FreeLoopbackPort();

// Whether something accepts TCP connections on 127.0.0.1:`port` now.
bool LoopbackPortOpen(int port);

// The output of `argv` run to its end; throws std::runtime_error with what it said when it
// fails (for the tools that make a test's files: openssl, htpasswd).
std::string RunTool(const std::vector<std::string>& argv);

class RealProgram {
 public:
  // `name` names the program in messages and its output file, DIR/name.out. The program
  // gets a fresh folder (open to the users it may switch to) and a free loopback port.
  explicit RealProgram(std::string name);
  ~RealProgram();
  RealProgram(const RealProgram&) = delete;
  RealProgram& operator=(const RealProgram&) = delete;

  const std::string& Dir() const { return m_dir.Path(); }
  int Port() const { return m_port; }
  // "127.0.0.1:PORT", what the configurations' @LISTEN@ takes.
  std::string Listen() const { return "127.0.0.1:" + std::to_string(m_port); }

  // Writes DIR/`name` with `content`; answers its path.
  std::string WriteFile(const std::string& name, const std::string& content) const {
    return m_dir.Write(name, content);
  }
  // Writes DIR/`name`: the file `templatePath` (such as DeploymentFile("haproxy.cfg")) with
  // @DIR@, @LISTEN@ and `values` filled, then `extra` (what only a test needs). Answers the
  // path written.
  std::string WriteConfig(const std::string& name, const std::string& templatePath, const Placeholders& values,
                          const std::string& extra = "") const;

  // Starts `argv` and waits, at most `within`, until it accepts connections on Listen()
  // (inside network namespace `netns` when given). False, with Error() telling why and the
  // program's own words, when it ended first or was not ready in time.
  bool Start(const std::vector<std::string>& argv, const std::string& netns = "",
             std::chrono::milliseconds within = std::chrono::seconds(20));
  // Ends the program by its id: SIGTERM, then after `grace` SIGKILL to its process group.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

  const std::string& Error() const { return m_error; }
  // What the program wrote to stdout and stderr so far.
  std::string Output() const;
  // The content of DIR/`file`, such as a log that its configuration names.
  std::string Log(const std::string& file) const;

 private:
  // Whether the program has ended; it is then reaped and m_howEnded tells how.
  bool m_Ended();

  std::string m_name;
  TempDir m_dir;
  int m_port;
  // The program's id, also its group's; -1 when none runs.
  pid_t m_pid = -1;
  bool m_reaped = false;
  std::string m_howEnded;
  std::string m_error;
};

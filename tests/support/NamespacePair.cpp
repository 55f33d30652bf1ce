/*
 * Builds a private two-sided test network by running `ip` commands, and probes TCP ports inside
 * it. The constructor sends each command through m_Ip, which keeps the failing command and its
 * error output in m_error; the steps stop at the first failure, so the object is then only half
 * set up and its owner must ask Ok() before using it. The destructor deletes both namespaces by
 * name however far the constructor came.
 */
#include "NamespacePair.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "ChildProcess.h"

namespace {

// Unique among the tests that run at once: each test program has its own pid.
std::string NamespaceName(const char* side) {
  // Counts names, not pairs: with pid 812 the first pair is qortest-812-0c and qortest-812-1s.
  static std::atomic<int> made{0};
  return "qortest-" + std::to_string(getpid()) + "-" + std::to_string(made++) + side;
}

// Connects from a thread that joined the namespace, so the test's own stays where it is.
bool ConnectsIn(int namespaceFd, const std::string& address, int port) {
  // A socket belongs to the namespace its thread is in when it is created, so the join comes
  // first.
  if (setns(namespaceFd, CLONE_NEWNET) != 0) return false;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = inet_pton(AF_INET, address.c_str(), &target.sin_addr) == 1 &&
                         connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
  close(fd);
  return connected;
}

}  // namespace

NamespacePair::NamespacePair() : m_client(NamespaceName("c")), m_server(NamespaceName("s")) {
  if (!m_Ip({"netns", "add", m_client}) || !m_Ip({"netns", "add", m_server})) return;
  // The pair is made inside the client's namespace, so it never shows in the test's own.
  const std::string clientEnd = "qorc" + std::to_string(getpid() % 100000);
  // Five digits of the pid keep the name within Linux's limit of 15 characters for interface
  // names; pid 1234567 gives qors34567.
  const std::string serverEnd = "qors" + std::to_string(getpid() % 100000);
  // The link must exist before its ends get addresses. The /30 puts .1 and .2 in one subnet, so
  // the sides reach each other without an added route.
  const bool made =
      m_Ip({"-n", m_client, "link", "add", clientEnd, "type", "veth", "peer", "name", serverEnd, "netns", m_server}) &&
      m_Ip({"-n", m_client, "addr", "add", std::string(ClientAddress()) + "/30", "dev", clientEnd}) &&
      m_Ip({"-n", m_server, "addr", "add", std::string(ServerAddress()) + "/30", "dev", serverEnd}) &&
      m_Ip({"-n", m_client, "link", "set", "lo", "up"}) && m_Ip({"-n", m_server, "link", "set", "lo", "up"}) &&
      m_Ip({"-n", m_client, "link", "set", clientEnd, "up"}) && m_Ip({"-n", m_server, "link", "set", serverEnd, "up"});
  (void)made;
}

NamespacePair::~NamespacePair() {
  for (const std::string& name : {m_client, m_server}) RunProgram({"ip", "netns", "del", name});
}

bool NamespacePair::m_Ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult run = RunProgram(argv);
  if (run.exitCode == 0) return true;
  std::string command;
  for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
  m_error = "'" + command + "' failed: " + run.err;
  return false;
}

std::vector<std::string> NamespacePair::Inside(const std::string& name, std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"ip", "netns", "exec", name});
  return argv;
}

bool NamespacePair::PortOpen(const std::string& name, const std::string& address, int port) {
  const std::string path = "/var/run/netns/" + name;
  const int namespaceFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (namespaceFd < 0) return false;
  bool open = false;
  // The thread must be joined before `open` is read and the descriptor it uses is closed.
  std::thread probe([&] { open = ConnectsIn(namespaceFd, address, port); });
  probe.join();
  close(namespaceFd);
  return open;
}

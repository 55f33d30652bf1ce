// Two network namespaces of a test's own, joined by a veth pair: a client side and a server
// side, each with its loopback up and one private test address that exists only inside these
// namespaces. Both go (and the pair with them) when the object goes. Needs the right to make
// namespaces (root); Ok() and Error() tell whether they were made.
#pragma once

#include <string>
#include <vector>

class NamespacePair {
 public:
  NamespacePair();
  ~NamespacePair();
  NamespacePair(const NamespacePair&) = delete;
  NamespacePair& operator=(const NamespacePair&) = delete;

  bool Ok() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }

  const std::string& ClientName() const { return m_client; }
  const std::string& ServerName() const { return m_server; }
  static const char* ClientAddress() { return "10.213.19.1"; }
  static const char* ServerAddress() { return "10.213.19.2"; }

  // `argv` run inside the namespace `name` (ip netns exec).
  static std::vector<std::string> Inside(const std::string& name, std::vector<std::string> argv);
  // Whether something accepts TCP connections on `address`:`port` inside namespace `name`.
  static bool PortOpen(const std::string& name, const std::string& address, int port);

 private:
  // Runs `ip ARGS`; on failure records what it said and answers false.
  bool m_Ip(const std::vector<std::string>& args);

  std::string m_client;
  std::string m_server;
  std::string m_error;
};

#include "DelayedLink.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qorbench {

namespace {

constexpr const char* kPrefix = "qorlink-";
constexpr const char* kNamespaceFolder = "/run/netns";
constexpr std::chrono::seconds kStepLimit{10};
constexpr std::chrono::seconds kStartLimit{10};
constexpr std::chrono::seconds kStopGrace{5};
// Fixed hardware addresses, so that each side knows the other's without asking across the
// link (a neighbour probe that waits on the delay now and then would land in a figure).
constexpr const char* kClientMac = "02:00:0a:c7:00:01";
constexpr const char* kServerMac = "02:00:0a:c7:00:02";

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool ProcessAlive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// The pid that a link's name or folder name carries after the prefix; 0 when none.
int OwnerOf(const std::string& name) {
  if (name.rfind(kPrefix, 0) != 0) return 0;
  return std::atoi(name.c_str() + std::char_traits<char>::length(kPrefix));
}

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

// Kills what still runs in our namespace `name` (a server's workers, say), then removes it.
// `folder` takes the list of its processes.
void RemoveNamespace(const std::string& name, const std::string& folder) {
  const std::string pids = folder + "/pids-" + name;
  const std::optional<ChildOutcome> listed =
      RunChildWithin({FindProgram("ip"), "netns", "pids", name}, kStepLimit, {pids, {}});
  if (listed && listed->exitCode == 0) {
    std::istringstream text(ReadText(pids));
    for (int pid = 0; text >> pid;) kill(pid, SIGKILL);
  }
  std::remove(pids.c_str());
  std::string why;
  (void)RunStep({"ip", "netns", "del", name}, {}, why);
}

// Removes the namespaces and folders of links whose process is gone.
void RemoveStaleLinks(const std::string& folder) {
  for (const std::string& name : EntriesOf(kNamespaceFolder)) {
    const int owner = OwnerOf(name);
    if (owner > 0 && !ProcessAlive(owner)) RemoveNamespace(name, folder);
  }
  const std::string temp = std::filesystem::temp_directory_path().string();
  for (const std::string& name : EntriesOf(temp)) {
    const int owner = OwnerOf(name);
    std::error_code ignored;
    if (owner > 0 && !ProcessAlive(owner)) std::filesystem::remove_all(temp + "/" + name, ignored);
  }
}

bool LinkExists(const std::string& ns, const std::string& device) {
  std::string why;
  return RunStep({"ip", "-n", ns, "link", "show", device}, {}, why);
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin";
  std::istringstream list(folders);
  for (std::string folder; std::getline(list, folder, ':');) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool RunStep(const std::vector<std::string>& argv, const std::string& folder, std::string& why) {
  std::vector<std::string> command = argv;
  command[0] = FindProgram(argv[0]);
  std::string shown;
  for (const std::string& word : argv) shown += (shown.empty() ? "" : " ") + word;
  if (command[0].empty()) {
    why = argv[0] + " is not installed";
    return false;
  }
  const std::string errors = folder.empty() ? std::string() : folder + "/step.err";
  const std::optional<ChildOutcome> run = RunChildWithin(command, kStepLimit, {{}, errors});
  if (run && run->exitCode == 0) return true;
  const std::string said = errors.empty() ? std::string() : ReadText(errors);
  why = "'" + shown + "' " + (!run ? "did not start" : run->timedOut ? "took too long" : "failed") +
        (said.empty() ? "" : ": " + said.substr(0, said.find('\n')));
  return false;
}

std::string DelayedLink::WhyNot() {
  if (geteuid() != 0) return "not root: network namespaces cannot be made";
  for (const char* program : {"ip", "vde_switch", "wirefilter"}) {
    if (FindProgram(program).empty()) return std::string(program) + " is not installed";
  }
  if (access("/dev/net/tun", R_OK | W_OK) != 0) return "no /dev/net/tun";
  const std::string probe = kPrefix + std::to_string(getpid()) + "-probe";
  std::string why;
  if (!RunStep({"ip", "netns", "add", probe}, {}, why)) return "cannot make a network namespace: " + why;
  (void)RunStep({"ip", "netns", "del", probe}, {}, why);
  return {};
}

std::unique_ptr<DelayedLink> DelayedLink::Make(const LinkShape& shape, std::string& why) {
  std::unique_ptr<DelayedLink> link(new DelayedLink(shape, kPrefix + std::to_string(getpid())));
  if (!link->Build(why)) return nullptr;
  return link;
}

bool DelayedLink::Build(std::string& why) {
  std::string folder = std::filesystem::temp_directory_path().string() + "/" + m_name + "-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    why = "cannot make a temporary folder";
    return false;
  }
  m_folder = folder;
  RemoveStaleLinks(m_folder);
  // A server's workers run as another user and must reach their files below it.
  (void)chmod(m_folder.c_str(), 0711);
  m_clientMade = RunStep({"ip", "netns", "add", Client()}, m_folder, why);
  if (!m_clientMade) return false;
  m_serverMade = RunStep({"ip", "netns", "add", Server()}, m_folder, why);
  if (!m_serverMade) return false;
  const std::string c = Client();
  const std::string s = Server();
  const std::vector<std::vector<std::string>> wires = {
      {"ip", "-n", c, "link", "set", "lo", "up"},
      {"ip", "-n", s, "link", "set", "lo", "up"},
      {"ip", "-n", c, "link", "add", "vc", "type", "veth", "peer", "name", "vs", "netns", s},
  };
  for (const auto& step : wires) {
    if (!RunStep(step, m_folder, why)) return false;
  }
  if (!StartLinkProcesses(why)) return false;
  const std::string client = std::string(kClientAddress) + "/24";
  const std::string server = std::string(kServerAddress) + "/24";
  const std::vector<std::vector<std::string>> steps = {
      {"ip", "-n", c, "link", "add", "brb", "type", "bridge"},
      {"ip", "-n", c, "link", "set", "tapb", "master", "brb"},
      {"ip", "-n", c, "link", "set", "vc", "master", "brb"},
      {"ip", "-n", c, "link", "set", "tapa", "address", kClientMac},
      {"ip", "-n", s, "link", "set", "vs", "address", kServerMac},
      {"ip", "-n", c, "link", "set", "brb", "up"},
      {"ip", "-n", c, "link", "set", "tapb", "up"},
      {"ip", "-n", c, "link", "set", "vc", "up"},
      {"ip", "-n", c, "link", "set", "tapa", "up"},
      {"ip", "-n", s, "link", "set", "vs", "up"},
      {"ip", "-n", c, "addr", "add", client, "dev", "tapa"},
      {"ip", "-n", s, "addr", "add", server, "dev", "vs"},
      {"ip", "-n", c, "neigh", "replace", kServerAddress, "lladdr", kServerMac, "dev", "tapa", "nud", "permanent"},
      {"ip", "-n", s, "neigh", "replace", kClientAddress, "lladdr", kClientMac, "dev", "vs", "nud", "permanent"},
  };
  for (const auto& step : steps) {
    if (!RunStep(step, m_folder, why)) return false;
  }
  return true;
}

bool DelayedLink::StartLinkProcesses(std::string& why) {
  const std::string socket = m_folder + "/switch";
  // Both read commands from their input and end when it ends, so they also go when this
  // process dies; the pipe stands where a shell would put `sleep infinity |`.
  std::vector<std::string> hub = InClient();
  hub.insert(hub.end(), {FindProgram("vde_switch"), "--hub", "--tap", "tapa", "--sock", socket});
  std::vector<std::string> filter = InClient();
  filter.insert(filter.end(), {FindProgram("wirefilter"), "-v", socket + ":tap://tapb", "-d",
                               std::to_string(m_shape.delayMs), "-b", std::to_string(m_shape.bytesPerSecond)});
  const std::string c = Client();
  struct Part {
    const std::vector<std::string>* argv;
    const char* device;
  };
  for (const Part part : {Part{&hub, "tapa"}, Part{&filter, "tapb"}}) {
    const std::optional<StartedChild> child = StartChild(*part.argv);
    if (!child) {
      why = (*part.argv)[4] + " did not start";
      return false;
    }
    m_processes.push_back(*child);
    const int pid = child->pid;
    const bool up = WaitUntil(kStartLimit, [&] { return !ProcessAlive(pid) || LinkExists(c, part.device); });
    if (!up || !LinkExists(c, part.device)) {
      why = (*part.argv)[4] + " made no device " + part.device;
      return false;
    }
  }
  return true;
}

DelayedLink::~DelayedLink() {
  for (auto process = m_processes.rbegin(); process != m_processes.rend(); ++process)
    StopChild(*process, SIGTERM, kStopGrace);
  if (m_clientMade) RemoveNamespace(Client(), m_folder);
  if (m_serverMade) RemoveNamespace(Server(), m_folder);
  std::error_code ignored;
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
}

std::vector<std::string> DelayedLink::InClient() const { return {FindProgram("ip"), "netns", "exec", Client()}; }
std::vector<std::string> DelayedLink::InServer() const { return {FindProgram("ip"), "netns", "exec", Server()}; }

}  // namespace qorbench

/*
 * Runs nginx as a child process on the server's side of a delayed link and hands back a holder
 * once it listens. Start writes a configuration into a folder named after the port, launches nginx
 * through bench_child and waits for the pid file. From the launch on the holder owns the child, so
 * giving up in Start and dropping a finished holder both stop nginx through the destructor.
 */
#include "NginxProxy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace qorbench {

namespace {

constexpr std::chrono::seconds kListenWait{10};
constexpr std::chrono::seconds kStopGrace{10};

// The relative names, such as nginx.pid and error.log, resolve against the -p folder that Start
// passes, which is where Start looks for them.
std::string Configuration(int port, const std::string& upstream) {
  return "worker_processes 1;\n"
         "pid nginx.pid;\n"
         "error_log error.log warn;\n"
         "events { worker_connections 64; }\n"
         "http {\n"
         "  access_log off;\n"
         "  client_body_temp_path body;\n"
         "  proxy_temp_path proxy;\n"
         "  fastcgi_temp_path fastcgi;\n"
         "  uwsgi_temp_path uwsgi;\n"
         "  scgi_temp_path scgi;\n"
         // Without it nginx drops the token header, and every POST is refused.
         "  underscores_in_headers on;\n"
         "  server {\n"
         "    listen " +
         std::string(DelayedLink::kServerAddress) + ":" + std::to_string(port) +
         ";\n"
         "    location / {\n"
         "      proxy_pass http://" +
         upstream +
         ";\n"
         "      proxy_http_version 1.1;\n"
         "      proxy_set_header Connection \"\";\n"
         "    }\n"
         "  }\n"
         "}\n";
}

}  // namespace

std::unique_ptr<NginxProxy> NginxProxy::Start(const DelayedLink& link, int port, const std::string& upstream,
                                              std::string& why) {
  const std::string nginx = FindProgram("nginx");
  if (nginx.empty()) {
    why = "nginx is not installed";
    return nullptr;
  }
  const std::string folder = link.Folder() + "/nginx-" + std::to_string(port);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Its workers run as another user and write their temporary files below it.
  (void)chmod(folder.c_str(), 0755);
  const std::string config = folder + "/nginx.conf";
  // The unnamed stream dies at the end of this statement, which flushes and closes the file before
  // nginx is launched to read it.
  std::ofstream(config) << Configuration(port, upstream);
  std::vector<std::string> argv = link.InServer();
  // With "daemon off;" nginx stays in the foreground; otherwise it would detach and the process
  // started here would end, leaving the holder nothing to stop.
  argv.insert(argv.end(), {ProgramBeside("bench_child"), "tied", nginx, "-p", folder + "/", "-c", config, "-g",
                           "daemon off;"});
  const std::optional<StartedChild> child = StartChild(argv);
  if (!child) {
    why = "nginx did not start";
    return nullptr;
  }
  std::unique_ptr<NginxProxy> proxy(new NginxProxy(*child, port));
  // nginx writes its pid file once its sockets listen.
  const std::string pidFile = folder + "/nginx.pid";
  const int pid = child->pid;
  const bool listening = WaitUntil(kListenWait, [&] { return access(pidFile.c_str(), R_OK) == 0 || kill(pid, 0) != 0; });
  if (listening && access(pidFile.c_str(), R_OK) == 0) return proxy;
  // Only the first line of the log goes into the reason; when the file is missing or empty, `line`
  // stays empty and no colon is added.
  std::ifstream log(folder + "/error.log");
  std::string line;
  std::getline(log, line);
  why = "nginx did not listen" + (line.empty() ? std::string() : ": " + line);
  return nullptr;
}

NginxProxy::~NginxProxy() { StopChild(m_child, SIGTERM, kStopGrace); }

}  // namespace qorbench

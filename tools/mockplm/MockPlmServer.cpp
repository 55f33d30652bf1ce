#include "MockPlmServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

#include "AcceptedSockets.h"
#include "JsonWriter.h"
#include "SessionStore.h"
#include "VersionGraphs.h"

namespace mockplm {

namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kTokenHeader = "ZEL_CSRF_TOKEN";
constexpr const char* kContextHeader = "SecurityContext";
// Entries that cpp-httplib adds to a request's headers; the client never sent them.
constexpr std::string_view kPseudoHeaders[] = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                std::tolower(static_cast<unsigned char>(y)); });
}

// What a route answers; Write puts it on the wire.
struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = kJson;
  httplib::Headers headers;
  // Announce more bytes than `body` holds, send `body`, then drop the connection.
  bool cutShort = false;
};

Answer Reply(int status, std::string body, std::string contentType = kJson) {
  Answer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.contentType = std::move(contentType);
  return answer;
}

Answer Failure(int status, std::string_view message) {
  JsonWriter json;
  json.BeginObject().Member("success", false).Member("message", message).EndObject();
  return Reply(status, json.Text());
}

// Counts the connections that the server accepts: it hands each one to its queue.
class CountingQueue : public httplib::TaskQueue {
 public:
  explicit CountingQueue(std::atomic<long>& accepted) : m_accepted(accepted), m_pool(8) {}
  void enqueue(std::function<void()> job) override {
    ++m_accepted;
    m_pool.enqueue(std::move(job));
  }
  void shutdown() override { m_pool.shutdown(); }

 private:
  std::atomic<long>& m_accepted;
  httplib::ThreadPool m_pool;
};

// Several clients join "/plm" and a path; an empty URI gives "//resources". Servers
// fold repeated slashes, so this one does too.
std::string FoldSlashes(std::string_view path) {
  std::string folded;
  for (const char c : path) {
    if (c == '/' && !folded.empty() && folded.back() == '/') continue;
    folded += c;
  }
  return folded;
}

std::string NormalisedUri(std::string uri) {
  while (uri.ends_with('/')) uri.pop_back();
  if (!uri.empty() && uri.front() != '/') uri.insert(uri.begin(), '/');
  return FoldSlashes(uri);
}

RecordedRequest Record(const httplib::Request& request) {
  RecordedRequest recorded{request.method, request.target, {}, request.body};
  for (const auto& [name, value] : request.headers) {
    const bool pseudo = std::find(std::begin(kPseudoHeaders), std::end(kPseudoHeaders), name) != std::end(kPseudoHeaders);
    if (!pseudo) recorded.headers.emplace_back(name, value);
  }
  return recorded;
}

// cpp-httplib would send a body with any status. Clients read none after these, so
// the bytes would be taken for the start of the next answer on the connection.
bool MayHaveBody(int status) { return status >= 200 && status != 204 && status != 304; }

void Write(Answer answer, httplib::Response& response) {
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  if (!MayHaveBody(answer.status)) return;
  if (!answer.cutShort) {
    response.set_content(answer.body, answer.contentType);
    return;
  }
  const std::size_t announced = answer.body.size() * 2 + 16;
  response.set_content_provider(announced, answer.contentType,
                                [sent = std::move(answer.body)](std::size_t, std::size_t, httplib::DataSink& sink) {
                                  sink.write(sent.data(), sent.size());
                                  // False makes cpp-httplib close the connection mid-body.
                                  return false;
                                });
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoringCase(key, name)) return value;
  }
  return {};
}

int RecordedRequest::HeaderCount(const std::string& name) const {
  return static_cast<int>(std::count_if(headers.begin(), headers.end(),
                                        [&name](const auto& header) { return EqualsIgnoringCase(header.first, name); }));
}

struct MockPlmServer::Impl {
  using Handler = Answer (Impl::*)(const httplib::Request&, const Faults&);
  struct Route {
    std::string method;
    std::string path;
    Handler handler;
  };

  explicit Impl(Options opts)
      : options(std::move(opts)),
        graphs(options.dataset),
        routes{{"GET", NormalisedUri(options.uri) + "/resources/v1/application/CSRF", &Impl::OnCsrf},
               {"POST", NormalisedUri(options.uri) + "/resources/v1/kvrt/versiongraph", &Impl::OnVersionGraph}} {}

  bool Start();
  void Stop();
  std::unique_ptr<httplib::Server> MakeServer() const;
  void Dispatch(const httplib::Request& request, httplib::Response& response);
  Answer OnCsrf(const httplib::Request& request, const Faults& faults);
  Answer OnVersionGraph(const httplib::Request& request, const Faults& faults);
  std::optional<Answer> Refusal(const httplib::Request& request) const;
  bool Tls() const { return !options.certFile.empty() && !options.keyFile.empty(); }

  const Options options;
  const GraphIndex graphs;
  const std::vector<Route> routes;
  SessionStore sessions;
  std::atomic<long> accepted{0};
  int port = 0;
  std::unique_ptr<httplib::Server> server;
  std::thread serving;

  mutable std::mutex mutex;
  std::vector<RecordedRequest> requests;
  Faults faults;
  // Wakes answers that wait out a delay when the server stops.
  std::condition_variable stopping;
  bool stopRequested = false;
};

std::unique_ptr<httplib::Server> MockPlmServer::Impl::MakeServer() const {
  if (Tls()) return std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
  return std::make_unique<httplib::Server>();
}

bool MockPlmServer::Impl::Start() {
  if (server) return false;
  // A client that gives up mid-answer must not kill the process when TLS writes to it.
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<httplib::Server> candidate = MakeServer();
  if (!candidate->is_valid()) return false;
  // Without TCP_NODELAY a GET and a POST on one connection wait ~40 ms each for delayed
  // ACKs. The accepted sockets take it over from the listening one.
  candidate->set_tcp_nodelay(true);
  candidate->set_socket_options([](int socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  });
  candidate->new_task_queue = [this] { return new CountingQueue(accepted); };
  const auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
    Dispatch(request, response);
  };
  candidate->Get(".*", dispatch).Post(".*", dispatch).Put(".*", dispatch).Patch(".*", dispatch).Delete(".*", dispatch);
  candidate->Options(".*", dispatch);

  const int bound = options.port == 0 ? candidate->bind_to_any_port(options.host)
                                      : (candidate->bind_to_port(options.host, options.port) ? options.port : -1);
  if (bound <= 0) return false;
  port = bound;
  {
    std::lock_guard lock(mutex);
    stopRequested = false;
  }
  server = std::move(candidate);
  serving = std::thread([this] { server->listen_after_bind(); });
  // The socket listens already; wait for the accepting loop so that Stop can end it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return server->is_running();
}

void MockPlmServer::Impl::Stop() {
  if (!server) return;
  {
    std::lock_guard lock(mutex);
    stopRequested = true;
  }
  stopping.notify_all();
  server->stop();
  ShutDownAcceptedSockets(port);
  serving.join();
  server.reset();
}

void MockPlmServer::Impl::Dispatch(const httplib::Request& request, httplib::Response& response) {
  Faults current;
  {
    std::unique_lock lock(mutex);
    requests.push_back(Record(request));
    current = faults;
    stopping.wait_for(lock, std::chrono::milliseconds(current.delayMs), [this] { return stopRequested; });
  }
  const std::string path = FoldSlashes(request.path);
  const auto route = std::find_if(routes.begin(), routes.end(), [&](const Route& candidate) {
    return candidate.method == request.method && candidate.path == path;
  });
  if (route == routes.end()) return Write(Failure(404, "no such resource"), response);
  Write((this->*route->handler)(request, current), response);
}

Answer MockPlmServer::Impl::OnCsrf(const httplib::Request& request, const Faults& current) {
  if (current.csrfStatus500) return Failure(500, "the CSRF service failed");
  const SessionStore::Grant grant = sessions.Open(SessionIdFromCookies(request.get_header_value("Cookie")));
  JsonWriter json;
  json.BeginObject().Member("success", true);
  if (!current.csrfWithoutCsrf) {
    json.Key("csrf").BeginObject().Member("name", kTokenHeader).Member("value", grant.token).EndObject();
  }
  json.EndObject();
  Answer answer = Reply(200, json.Text());
  answer.headers.emplace("Set-Cookie", std::string(kSessionCookie) + "=" + grant.sessionId + "; Path=/; HttpOnly");
  return answer;
}

std::optional<Answer> MockPlmServer::Impl::Refusal(const httplib::Request& request) const {
  // The messages name the rule only; they never echo a token or a context.
  const std::string session = SessionIdFromCookies(request.get_header_value("Cookie"));
  if (session.empty()) return Failure(403, "no session");
  if (!sessions.Accepts(session, request.get_header_value(kTokenHeader))) return Failure(403, "invalid CSRF token");
  if (!request.has_header(kContextHeader) || request.get_header_value(kContextHeader) != options.securityContext) {
    return Failure(403, "invalid security context");
  }
  return std::nullopt;
}

Answer MockPlmServer::Impl::OnVersionGraph(const httplib::Request& request, const Faults& current) {
  if (current.forcedStatus != 0) return Reply(current.forcedStatus, current.forcedBody);
  if (current.closeMidBody) {
    Answer cut = Reply(200, R"({"graphs":[{"item":{"vid":")");
    cut.cutShort = true;
    return cut;
  }
  if (current.notJson) return Reply(200, "<html><body>Service unavailable</body></html>", "text/html");
  if (current.emptyBody) return Reply(200, "");
  if (std::optional<Answer> refusal = Refusal(request)) return *refusal;
  const std::optional<std::vector<std::string>> ids = ParseGraphRequest(request.body);
  if (!ids) return Failure(400, "malformed graph request");
  return Reply(200, graphs.Answer(*ids));
}

MockPlmServer::MockPlmServer(Options options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

MockPlmServer::~MockPlmServer() { Stop(); }

bool MockPlmServer::Start() { return m_impl->Start(); }

void MockPlmServer::Stop() { m_impl->Stop(); }

int MockPlmServer::Port() const { return m_impl->port; }

const Options& MockPlmServer::GetOptions() const { return m_impl->options; }

std::string MockPlmServer::Origin() const {
  return std::string(m_impl->Tls() ? "https" : "http") + "://" + m_impl->options.host + ":" +
         std::to_string(m_impl->port);
}

std::vector<RecordedRequest> MockPlmServer::Requests() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->requests;
}

void MockPlmServer::ClearRequests() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->requests.clear();
}

void MockPlmServer::SetFaults(const Faults& faults) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->faults = faults;
}

std::string MockPlmServer::LastToken() const { return m_impl->sessions.LastToken(); }

long MockPlmServer::ConnectionsAccepted() const { return m_impl->accepted.load(); }

}  // namespace mockplm

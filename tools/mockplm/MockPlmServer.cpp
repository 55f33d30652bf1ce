#include "MockPlmServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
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

// How an answer's body goes on the wire.
enum class Delivery {
  Whole,
  // Announce more bytes than the body holds, send the body, then close.
  CutShort,
  // Chunked, closing before the last chunk.
  ChunkedCutShort,
  // Half of the body, then a TCP reset.
  ResetMidBody,
  // The body at a few bytes a second.
  Drip,
  // The whole body, then the connection dropped without notice.
  ThenClose,
  // An answer without graphs, padded to `streamedBytes`, written piece by piece.
  Streamed,
};

// What a route answers; Impl::Write puts it on the wire.
struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = kJson;
  httplib::Headers headers;
  Delivery delivery = Delivery::Whole;
  int dripBytesPerSecond = 0;
  std::size_t streamedBytes = 0;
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
  return Reply(status, std::move(json).Text());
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

// How the faults break the delivery of a real answer.
Delivery TransportFault(const Faults& faults) {
  if (faults.chunkedCutShort) return Delivery::ChunkedCutShort;
  if (faults.resetMidBody) return Delivery::ResetMidBody;
  if (faults.dripBytesPerSecond > 0) return Delivery::Drip;
  return Delivery::Whole;
}

// Writes the piece at `offset` of a padded answer of `total` bytes: `{"graphs":[],"pad":"`,
// then padding, then `"}`.
bool WritePaddedAnswer(std::size_t total, std::size_t offset, httplib::DataSink& sink) {
  constexpr std::string_view kOpening = R"({"graphs":[],"pad":")";
  constexpr std::string_view kClosing = R"("})";
  static const std::string padding(std::size_t{1} << 16, 'x');
  const std::size_t closingAt = total - kClosing.size();
  if (offset < kOpening.size()) return sink.write(kOpening.data() + offset, kOpening.size() - offset);
  if (offset < closingAt) return sink.write(padding.data(), std::min(padding.size(), closingAt - offset));
  return sink.write(kClosing.data() + (offset - closingAt), total - offset);
}

// The server's side of the connection that carries `request`, or -1.
int ConnectionOf(const httplib::Request& request, int port) {
  const std::string peer = request.get_header_value("REMOTE_PORT");
  return peer.empty() ? -1 : AcceptedSocketOf(port, std::atoi(peer.c_str()));
}

// Aborts the connection: with no linger, its last close sends a reset instead of a
// FIN. The descriptor then names /dev/null, so cpp-httplib's own close stays harmless
// and the number is not reused behind its back.
void ResetConnection(int fd) {
  if (fd < 0) return;
  const linger abort{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  const int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder < 0) return;
  dup2(placeholder, fd);
  close(placeholder);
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
  void Write(Answer answer, const httplib::Request& request, httplib::Response& response);
  // Waits up to `duration`; false when the server is stopping.
  bool Pause(std::chrono::milliseconds duration);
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
  candidate->set_keep_alive_max_count(static_cast<std::size_t>(std::max(1, options.keepAliveMaxRequests)));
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
  if (route == routes.end()) return Write(Failure(404, "no such resource"), request, response);
  Write((this->*route->handler)(request, current), request, response);
}

bool MockPlmServer::Impl::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex);
  return !stopping.wait_for(lock, duration, [this] { return stopRequested; });
}

void MockPlmServer::Impl::Write(Answer answer, const httplib::Request& request, httplib::Response& response) {
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  if (!MayHaveBody(answer.status)) return;
  const std::string type = answer.contentType;
  // Providers may run after this call, so each keeps the body it writes.
  auto body = std::make_shared<const std::string>(std::move(answer.body));
  // False from a provider makes cpp-httplib close the connection mid-body.
  switch (answer.delivery) {
    case Delivery::Whole:
      // A provider of no bytes is never asked for them.
      if (body->empty()) return response.set_content(*body, type);
      // Written from where it lies: set_content would copy each large answer once more.
      return response.set_content_provider(
          body->size(), type, [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
          });
    case Delivery::CutShort:
      return response.set_content_provider(body->size() * 2 + 16, type,
                                           [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                             sink.write(body->data(), body->size());
                                             return false;
                                           });
    case Delivery::ChunkedCutShort:
      return response.set_chunked_content_provider(type, [body](std::size_t, httplib::DataSink& sink) {
        sink.write(body->data(), body->size() / 2);
        return false;
      });
    case Delivery::ResetMidBody:
      return response.set_content_provider(
          body->size(), type, [this, body, &request](std::size_t, std::size_t, httplib::DataSink& sink) {
            sink.write(body->data(), body->size() / 2);
            ResetConnection(ConnectionOf(request, port));
            return false;
          });
    case Delivery::Drip: {
      const auto gap = std::chrono::milliseconds(1000 / std::max(1, answer.dripBytesPerSecond));
      return response.set_content_provider(
          body->size(), type, [this, body, gap](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // A client that gave up makes the write fail; a stopping server ends it too.
            return Pause(gap) && sink.write(body->data() + offset, 1);
          });
    }
    case Delivery::Streamed:
      return response.set_content_provider(
          answer.streamedBytes, type, [total = answer.streamedBytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return WritePaddedAnswer(total, offset, sink);
          });
    case Delivery::ThenClose:
      // The releaser runs once the answer is on the wire.
      return response.set_content_provider(
          body->size(), type,
          [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, body->size() - offset);
          },
          [fd = ConnectionOf(request, port)](bool) {
            if (fd >= 0) shutdown(fd, SHUT_RDWR);
          });
  }
}

Answer MockPlmServer::Impl::OnCsrf(const httplib::Request& request, const Faults& current) {
  if (current.csrfStatus500) return Failure(500, "the CSRF service failed");
  if (current.rawCsrfBody) return Reply(200, *current.rawCsrfBody);
  const SessionStore::Grant grant = sessions.Open(SessionIdFromCookies(request.get_header_value("Cookie")));
  JsonWriter json;
  json.BeginObject().Member("success", true);
  if (!current.csrfWithoutCsrf) {
    const std::string& token = current.csrfToken ? *current.csrfToken : grant.token;
    json.Key("csrf").BeginObject().Member("name", kTokenHeader).Member("value", token).EndObject();
  }
  json.EndObject();
  Answer answer = Reply(200, std::move(json).Text());
  answer.headers.emplace("Set-Cookie", std::string(kSessionCookie) + "=" + grant.sessionId + "; Path=/; HttpOnly");
  if (current.closeAfterCsrf) answer.delivery = Delivery::ThenClose;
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
    cut.delivery = Delivery::CutShort;
    return cut;
  }
  if (current.notJson) return Reply(200, "<html><body>Service unavailable</body></html>", "text/html");
  if (current.emptyBody) return Reply(200, "");
  if (current.streamedAnswerBytes > 0) {
    Answer padded = Reply(200, "");
    padded.delivery = Delivery::Streamed;
    padded.streamedBytes = std::max<std::size_t>(current.streamedAnswerBytes, 32);
    return padded;
  }
  if (std::optional<Answer> refusal = Refusal(request)) return *refusal;
  const std::optional<std::vector<std::string>> ids = ParseGraphRequest(request.body);
  if (!ids) return Failure(400, "malformed graph request");
  Answer answer = Reply(200, graphs.Answer(*ids));
  answer.delivery = TransportFault(current);
  answer.dripBytesPerSecond = current.dripBytesPerSecond;
  return answer;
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

/*
 * Serves two resources, a CSRF GET that opens sessions and a version-graph POST that demands one,
 * and breaks either on request. Start binds the server and runs its accepting loop on a thread;
 * workers bring each request to Dispatch, which records it, waits out any delay and calls the
 * route's handler. Handlers only build an Answer, and Write sends it with the delivery and coding
 * it calls for. The mutex guards the recorded requests, the fault and the stop flag, which the
 * test's thread and the workers share.
 */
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
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "AcceptedSockets.h"
#include "Answer.h"
#include "ContentCoding.h"
#include "GuardedServer.h"
#include "JsonWriter.h"
#include "QORHvkWireFormat.h"
#include "SessionStore.h"
#include "VersionGraphs.h"

namespace mockplm {

namespace {

// Entries that cpp-httplib adds to a request's headers; the client never sent them.
constexpr std::string_view kPseudoHeaders[] = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                std::tolower(static_cast<unsigned char>(y)); });
}

// Counts the connections that the server accepts: it hands each one to its queue.
class CountingQueue : public httplib::TaskQueue {
 public:
  // A worker count of 0 or less still gives one worker, or no connection would ever be served.
  CountingQueue(std::atomic<long>& accepted, int workers)
      : m_accepted(accepted), m_pool(static_cast<std::size_t>(std::max(1, workers))) {}
  void enqueue(std::function<void()> job) override {
    // Counted before a worker is free for it, so connections still waiting in the queue are
    // included.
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
    // A slash is dropped when the text so far already ends in one: "//a///b" becomes "/a/b".
    if (c == '/' && !folded.empty() && folded.back() == '/') continue;
    folded += c;
  }
  return folded;
}

// Gives a prefix that a path starting with a slash can follow: "plm//x/" becomes "/plm/x", while
// "/" becomes empty, so that the routes then start at the root.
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

// The server's side of the connection that carries `request`, or -1.
int ConnectionOf(const httplib::Request& request, int port) {
  // cpp-httplib notes the client's port among the headers; together with the server's own port it
  // picks out the accepted socket.
  const std::string peer = request.get_header_value("REMOTE_PORT");
  return peer.empty() ? -1 : AcceptedSocketOf(port, std::atoi(peer.c_str()));
}

// How a fault breaks the delivery of the real version-graph answer.
Delivery BrokenDelivery(const Fault& fault) {
  switch (fault.GetKind()) {
    case Fault::Kind::kChunkedCutShort:
      return {.chunked = true, .half = true, .ending = Delivery::Ending::kClose};
    case Fault::Kind::kResetMidBody:
      return {.half = true, .ending = Delivery::Ending::kReset};
    case Fault::Kind::kDrip:
      // The pause between bytes in whole milliseconds: 4 bytes a second give 250, 3 give 333. The
      // lower bound of 1 keeps a rate of 0 from dividing by zero.
      return {.byteGap = std::chrono::milliseconds(1000 / std::max(1, fault.Number()))};
    default:
      return {};
  }
}

}  // namespace

// The first match wins. An absent header and an empty one both give an empty text; HeaderCount
// tells them apart.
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
  using Handler = Answer (Impl::*)(const httplib::Request&, const Fault&);
  struct Route {
    std::string method;
    std::string path;
    Handler handler;
  };

  explicit Impl(Options opts)
      : options(std::move(opts)),
        graphs(options.dataset),
        routes{{"GET", NormalisedUri(options.uri) + qorwire::kCsrfPath, &Impl::OnCsrf},
               {"POST", NormalisedUri(options.uri) + qorwire::kVersionGraphPath, &Impl::OnVersionGraph}},
        sessions(options.maxSessions) {}

  bool Start();
  void Stop();
  ClientLimits Limits() const;
  std::unique_ptr<httplib::Server> MakeServer() const;
  void Dispatch(const httplib::Request& request, httplib::Response& response);
  void Write(Answer answer, const httplib::Request& request, httplib::Response& response);
  // Waits up to `duration`; false when the server is stopping.
  bool Pause(std::chrono::milliseconds duration);
  Answer OnCsrf(const httplib::Request& request, const Fault& current);
  Answer OnVersionGraph(const httplib::Request& request, const Fault& current);
  std::optional<Answer> Refusal(const httplib::Request& request) const;
  // Both files are needed; with only one of them named the server speaks plain HTTP.
  bool Tls() const { return !options.certFile.empty() && !options.keyFile.empty(); }

  // Must stay declared before graphs, routes and sessions: members are built in the order of
  // declaration, and the constructor makes those three from it.
  const Options options;
  const GraphIndex graphs;
  const std::vector<Route> routes;
  SessionStore sessions;
  // Workers count here without taking the mutex, hence the atomics.
  std::atomic<long> accepted{0};
  std::atomic<long> compressed{0};
  int port = 0;
  std::unique_ptr<httplib::Server> server;
  std::thread serving;

  // Guards requests, fault and stopRequested. It is mutable so that const functions can lock it.
  mutable std::mutex mutex;
  std::vector<RecordedRequest> requests;
  Fault fault;
  // Wakes answers that wait out a delay when the server stops.
  std::condition_variable stopping;
  bool stopRequested = false;
};

ClientLimits MockPlmServer::Impl::Limits() const {
  ClientLimits limits;
  limits.maxHeaderBytes = options.maxHeaderBytes;
  limits.maxBodyBytes = options.maxBodyBytes;
  // A timeout of 0 or less becomes 1 ms. The write and idle timeouts keep the defaults of
  // ClientLimits.
  limits.readTimeout = std::chrono::milliseconds(std::max(1, options.readTimeoutMs));
  return limits;
}

std::unique_ptr<httplib::Server> MockPlmServer::Impl::MakeServer() const {
  if (!Tls()) return std::make_unique<GuardedServer>(Limits());
  return std::make_unique<GuardedTlsServer>(Limits(), options.certFile.c_str(), options.keyFile.c_str());
}

bool MockPlmServer::Impl::Start() {
  // A server that already runs is left alone.
  if (server) return false;
  // A client that gives up mid-answer must not kill the process when TLS writes to it.
  std::signal(SIGPIPE, SIG_IGN);
  // Kept local until it is bound, so a failed Start leaves `server` null and can be tried again.
  std::unique_ptr<httplib::Server> candidate = MakeServer();
  if (!candidate->is_valid()) return false;
  // Without TCP_NODELAY a GET and a POST on one connection wait ~40 ms each for delayed
  // ACKs. The accepted sockets take it over from the listening one.
  candidate->set_tcp_nodelay(true);
  if (options.maxBodyBytes > 0) candidate->set_payload_max_length(options.maxBodyBytes);
  candidate->set_keep_alive_max_count(static_cast<std::size_t>(std::max(1, options.keepAliveMaxRequests)));
  // BindError in ListenFailure.cpp sets the same SO_REUSEADDR; if the two differed, the reason it
  // reports might not be the one met here.
  candidate->set_socket_options([](int socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  });
  // cpp-httplib takes ownership of the queue and deletes it.
  candidate->new_task_queue = [this] { return new CountingQueue(accepted, options.maxConnections); };
  const auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
    Dispatch(request, response);
  };
  // These patterns match any path, so Dispatch does the routing itself and can also record
  // requests for unknown paths.
  candidate->Get(".*", dispatch).Post(".*", dispatch).Put(".*", dispatch).Patch(".*", dispatch).Delete(".*", dispatch);
  candidate->Options(".*", dispatch);

  // Port 0 lets the system choose a free port, which the call returns; a failure is -1 either way.
  const int bound = options.port == 0 ? candidate->bind_to_any_port(options.host)
                                      : (candidate->bind_to_port(options.host, options.port) ? options.port : -1);
  if (bound <= 0) return false;
  port = bound;
  {
    std::lock_guard lock(mutex);
    // Without this, a server started again after Stop would cut every delay and pause short.
    stopRequested = false;
  }
  server = std::move(candidate);
  // listen_after_bind blocks until the server stops, so it needs its own thread. The thread reads
  // the `server` member, which must therefore be set first.
  serving = std::thread([this] { server->listen_after_bind(); });
  // The socket listens already; wait for the accepting loop so that Stop can end it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return server->is_running();
}

void MockPlmServer::Impl::Stop() {
  // Makes a second call harmless, as when the destructor follows an explicit Stop.
  if (!server) return;
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so that a waiting worker cannot check the flag, miss the change and
    // then sleep through the notification.
    stopRequested = true;
  }
  stopping.notify_all();
  // Accepting ends first, so that no new connection slips in after the accepted ones are shut
  // down. The join comes before the reset because the thread still uses the server until it
  // returns.
  server->stop();
  ShutDownAcceptedSockets(port);
  serving.join();
  server.reset();
}

void MockPlmServer::Impl::Dispatch(const httplib::Request& request, httplib::Response& response) {
  Fault current;
  {
    std::unique_lock lock(mutex);
    // Recorded before the delay, the routing and the checks, so a test also sees requests that end
    // in a 404 or 403.
    if (options.recordRequests) requests.push_back(Record(request));
    // The copy ties this request to the fault in force on its arrival; a SetFault during the delay
    // only reaches later ones.
    current = fault;
    // The two delays add up: 100 ms from the options and Fault::Delay(50) make 150.
    const int delayMs = options.delayMs + (current.GetKind() == Fault::Kind::kDelay ? current.Number() : 0);
    // The wait releases the mutex, so other requests go on meanwhile, and it ends early when the
    // server stops.
    stopping.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stopRequested; });
  }
  const std::string path = FoldSlashes(request.path);
  const auto route = std::find_if(routes.begin(), routes.end(), [&](const Route& candidate) {
    // Method and path must both fit, so a GET of the version-graph path gets 404 as well.
    return candidate.method == request.method && candidate.path == path;
  });
  if (route == routes.end()) return Write(Failure(404, "no such resource"), request, response);
  Write((this->*route->handler)(request, current), request, response);
}

bool MockPlmServer::Impl::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex);
  // wait_for returns the predicate's value, true when a stop was requested, hence the negation.
  return !stopping.wait_for(lock, duration, [this] { return stopRequested; });
}

void MockPlmServer::Impl::Write(Answer answer, const httplib::Request& request, httplib::Response& response) {
  // Looked up only for a delivery that acts on the socket itself; other answers pass -1.
  const int connection = answer.delivery.NeedsConnection() ? ConnectionOf(request, port) : -1;
  answer.delivery.bytesPerSecond = options.bytesPerSecond;
  const ContentCoding accepted =
      options.compress ? ChooseCoding(request.get_header_value("Accept-Encoding")) : ContentCoding::kIdentity;
  const ContentCoding used = WriteAnswer(std::move(answer), accepted, connection,
                                         [this](std::chrono::milliseconds gap) { return Pause(gap); }, response);
  // Counts by the coding that WriteAnswer reports, not by the one the client would have accepted.
  if (used != ContentCoding::kIdentity) ++compressed;
}

Answer MockPlmServer::Impl::OnCsrf(const httplib::Request& request, const Fault& current) {
  const Fault::Kind kind = current.GetKind();
  // These three faults return before sessions.Open, so they leave no session behind.
  if (kind == Fault::Kind::kCsrfStatus500) return Failure(500, "the CSRF service failed");
  if (kind == Fault::Kind::kRawCsrfBody) return Reply(200, current.Text());
  if (kind == Fault::Kind::kEndlessCsrf) return Endless(R"({"success":true,)");
  const SessionStore::Grant grant = sessions.Open(SessionIdFromCookies(request.get_header_value("Cookie")));
  JsonWriter json;
  json.BeginObject().Member("success", true);
  if (kind != Fault::Kind::kCsrfWithoutToken) {
    // A token from the fault changes only what the client is told; Refusal still checks against
    // the session store.
    const std::string& token = kind == Fault::Kind::kCsrfToken ? current.Text() : grant.token;
    json.Key("csrf").BeginObject().Member("name", qorwire::kCsrfTokenHeader).Member("value", token).EndObject();
  }
  json.EndObject();
  Answer answer = Reply(200, std::move(json).Text());
  // The client must send this cookie back: Refusal reads the session id from it and checks the
  // token for that session.
  answer.headers.emplace("Set-Cookie", std::string(kSessionCookie) + "=" + grant.sessionId + "; Path=/; HttpOnly");
  if (kind == Fault::Kind::kCloseAfterCsrf) answer.delivery.ending = Delivery::Ending::kClose;
  return answer;
}

std::optional<Answer> MockPlmServer::Impl::Refusal(const httplib::Request& request) const {
  // The messages name the rule only; they never echo a token or a context.
  const std::string session = SessionIdFromCookies(request.get_header_value("Cookie"));
  // The checks run in the order session, token, context, and the first that fails chooses the
  // message.
  if (session.empty()) return Failure(403, "no session");
  if (!sessions.Accepts(session, request.get_header_value(qorwire::kCsrfTokenHeader)))
    return Failure(403, "invalid CSRF token");
  const char* const context = qorwire::kSecurityContextHeader;
  // A missing header reads as an empty text, so it is tested separately; otherwise it would pass
  // when the expected context is empty.
  if (!request.has_header(context) || request.get_header_value(context) != options.securityContext) {
    return Failure(403, "invalid security context");
  }
  return std::nullopt;
}

Answer MockPlmServer::Impl::OnVersionGraph(const httplib::Request& request, const Fault& current) {
  // The faults handled here answer before any check, so they show even to a client without a
  // session. The other kinds fall through to the checks, and BrokenDelivery then applies to a real
  // answer only.
  switch (current.GetKind()) {
    case Fault::Kind::kForcedStatus:
      return Reply(current.Number(), current.Text());
    case Fault::Kind::kCloseMidBody: {
      Answer cut = Reply(200, R"({"graphs":[{"item":{"vid":")");
      // The body is 27 bytes long and 43 are announced, so the client is still waiting for 16 when
      // the connection closes.
      cut.delivery = {.overstated = cut.body.size() + 16, .ending = Delivery::Ending::kClose};
      return cut;
    }
    case Fault::Kind::kNotJson:
      return Reply(200, "<html><body>Service unavailable</body></html>", "text/html");
    case Fault::Kind::kEmptyBody:
      return Reply(200, "");
    case Fault::Kind::kEndlessAnswer:
      return Endless(R"({"graphs":[)");
    case Fault::Kind::kPaddedAnswer: {
      Answer padded = Reply(200, "");
      padded.paddedTo = static_cast<std::size_t>(current.Number());
      return padded;
    }
    case Fault::Kind::kEchoSession: {
      JsonWriter json;
      json.BeginObject().Key("graphs").BeginArray().EndArray();
      json.Member("session", SessionIdFromCookies(request.get_header_value("Cookie"))).EndObject();
      return Reply(200, std::move(json).Text());
    }
    default:
      break;
  }
  if (std::optional<Answer> refusal = Refusal(request)) return *refusal;
  // Compared byte for byte, so even different spacing is refused; an empty setting turns the check
  // off.
  if (!options.requiredGraphBody.empty() && request.body != options.requiredGraphBody) {
    return Failure(400, "not the required graph request");
  }
  const std::optional<std::vector<std::string>> ids = ParseGraphRequest(request.body);
  // No value means that the body could not be parsed.
  if (!ids) return Failure(400, "malformed graph request");
  Answer answer = Reply(200, graphs.Answer(*ids));
  // Without a fault this is a default Delivery, which breaks nothing.
  answer.delivery = BrokenDelivery(current);
  return answer;
}

MockPlmServer::MockPlmServer(Options options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

// The serving thread must be joined before Impl goes, since destroying a joinable std::thread ends
// the process.
MockPlmServer::~MockPlmServer() { Stop(); }

bool MockPlmServer::Start() { return m_impl->Start(); }

void MockPlmServer::Stop() { m_impl->Stop(); }

// It is 0 until a Start has bound a port, and keeps its last value after Stop.
int MockPlmServer::Port() const { return m_impl->port; }

const Options& MockPlmServer::GetOptions() const { return m_impl->options; }

std::string MockPlmServer::Origin() const {
  const std::string& host = m_impl->options.host;
  // An IPv6 address goes in brackets, or its colons would be taken for the port's.
  const std::string authority = host.find(':') == std::string::npos ? host : "[" + host + "]";
  return std::string(m_impl->Tls() ? "https" : "http") + "://" + authority + ":" + std::to_string(m_impl->port);
}

std::vector<RecordedRequest> MockPlmServer::Requests() const {
  std::lock_guard lock(m_impl->mutex);
  // Copied under the lock, so the caller can read the list while workers add to the original.
  return m_impl->requests;
}

void MockPlmServer::ClearRequests() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->requests.clear();
}

void MockPlmServer::SetFault(const Fault& fault) {
  std::lock_guard lock(m_impl->mutex);
  // Dispatch copies the fault under the same lock, so no request sees one half replaced.
  m_impl->fault = fault;
}

std::string MockPlmServer::LastToken() const { return m_impl->sessions.LastToken(); }

long MockPlmServer::ConnectionsAccepted() const { return m_impl->accepted.load(); }

long MockPlmServer::CompressedAnswers() const { return m_impl->compressed.load(); }

}  // namespace mockplm

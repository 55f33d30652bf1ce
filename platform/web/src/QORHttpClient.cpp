#include "QORHttpClient.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>

#include "CurlSession.h"
#include "QORAsciiCase.h"
#include "HeaderLines.h"
#include "HttpExchange.h"
#include "QORHttpExchange.h"
#include "QORHttpSessionTesting.h"
#include "QORHttpSettings.h"
#include "QORNoDestructor.h"
#include "QORNoThrow.h"

using qor::http::ExchangeResult;
using qor::internal::QORNoDestructor;

namespace {

// Zero is success, so compare a result with kOk; read as a bool it says the opposite.
constexpr int kOk = 0;
constexpr int kFailed = 1;
// A body announced larger than this is not reserved up front; it still may be sent.
constexpr std::size_t kMaxReserve = std::size_t{16} << 20;

struct SettingsStore {
  std::mutex mutex;
  QORHttpSettings settings;
};
SettingsStore& Settings() {
  static QORNoDestructor<SettingsStore> store;
  return store.get();
}
// A thread's own settings; only its thread reads or writes them.
std::optional<QORHttpSettings>& ThreadSettings() {
  thread_local std::optional<QORHttpSettings> own;
  return own;
}

// Those who watch the exchanges of every thread.
struct Watchers {
  QORHttpObserver observer;
  QORHttpObserverView view = QORHttpObserverView::kWithoutHeaders;
  QORHttpProgressHook progress;

  // False without an observer, even if the view asks for headers, so that no lines are collected
  // for nobody.
  bool WantsHeaders() const { return observer && view == QORHttpObserverView::kWithHeaders; }
};
struct WatcherStore {
  std::mutex mutex;
  Watchers watchers;
};
WatcherStore& Watching() {
  static QORNoDestructor<WatcherStore> store;
  return store.get();
}

// Observer and view are copied under one lock, so a pair set together is also seen together.
Watchers CurrentWatchers() {
  std::lock_guard lock(Watching().mutex);
  return Watching().watchers;
}

// Those who watch the calling thread's exchanges only; no other thread touches them.
Watchers& ThreadWatchers() {
  thread_local Watchers own;
  return own;
}

// A URL that curl would have to repair or could misread is refused before any exchange.
bool IsSendableUrl(std::string_view url) {
  if (url.empty()) return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // Without the cast a byte from 0x80 up could be a negative char and count as a control
    // character; with it such bytes pass.
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return false;
  const std::string_view scheme = url.substr(0, schemeEnd);
  return QOREqualsIgnoringAsciiCase(scheme, "http") || QOREqualsIgnoringAsciiCase(scheme, "https");
}

// The copy ends in a zero byte that the length leaves out: "200" takes four bytes and reports 3.
// On failure both outputs stay untouched.
[[nodiscard]] int CopyOut(std::string_view text, char** buffer, unsigned long* length) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return kFailed;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  *buffer = copy;
  *length = static_cast<unsigned long>(text.size());
  return kOk;
}

// Gives each line, the last one included, the CRLF it was stored without.
std::string RawHeaders(const ExchangeResult& response) {
  std::string raw;
  for (const std::string& line : response.headerLines) {
    raw += line;
    raw += "\r\n";
  }
  return raw;
}

}  // namespace

QORHttpSettings QORHttpSettings::Get() {
  if (const std::optional<QORHttpSettings>& own = ThreadSettings()) return *own;
  std::lock_guard lock(Settings().mutex);
  return Settings().settings;
}

void QORHttpSettings::Set(const QORHttpSettings& settings) {
  std::lock_guard lock(Settings().mutex);
  Settings().settings = settings;
}

void QORHttpSettings::SetForThisThread(const QORHttpSettings& settings) { ThreadSettings() = settings; }

void QORHttpSettings::ClearForThisThread() { ThreadSettings().reset(); }

std::string QORHttpSettings::DefaultUserAgent() { return "QORHvkWeb/" QOR_VERSION; }

// Pairs with the malloc in CopyOut, which is why a caller must not use delete on such a buffer.
void QORHttpFreeBuffer(void* buffer) { std::free(buffer); }

struct QORHttpClient::Impl {
  qor::http::RequestHeaders headers;
  std::string verb;
  std::string url;
  // The URL named HTTP/1.1.
  bool opened = false;
  // Set by BeginSendRequest until CloseRequest performs the exchange.
  bool collecting = false;
  // body never grows past this size, which keeps the subtraction in SendRawData from wrapping.
  std::size_t announced = 0;
  std::string body;
  // Stays true from the first exchange on. OpenRequest leaves the response alone, so the last
  // answer can be read until the next exchange replaces it.
  bool performed = false;
  // Lowered by LimitAnswer; the settings' limit applies when it is smaller.
  std::size_t answerLimit = SIZE_MAX;
  std::size_t spareAnswerBytes = 0;
  ExchangeResult response;

  [[nodiscard]] int Perform(const std::string* requestBody) {
    const QORHttpSettings settings = QORHttpSettings::Get();
    const Watchers processAtStart = CurrentWatchers();
    const Watchers threadAtStart = ThreadWatchers();
    // The thread's own progress hook stands in for the process's.
    const QORHttpProgressHook& progress = threadAtStart.progress ? threadAtStart.progress : processAtStart.progress;
    response = qor::http::PerformExchange({.method = verb,
                                           .url = url,
                                           .headers = headers,
                                           .body = requestBody,
                                           .maxAnswerBytes = std::min(answerLimit, settings.maxAnswerBytes),
                                           .spareAnswerBytes = spareAnswerBytes,
                                           .withHeaderLines = processAtStart.WantsHeaders() || threadAtStart.WantsHeaders(),
                                           .progress = progress ? &progress : nullptr},
                                          settings);
    performed = true;
    // Called unlocked, on copies, so an observer may replace itself. The thread's observer
    // sees only this thread's exchanges, the process's every thread's.
    if (const Watchers own = ThreadWatchers(); own.observer) own.observer(Observed(requestBody, own));
    if (const Watchers atEnd = CurrentWatchers(); atEnd.observer) atEnd.observer(Observed(requestBody, atEnd));
    // The lines hold secrets; nothing else reads them.
    response.sentHeaderLines.clear();
    response.receivedHeaderLines.clear();
    return response.completed ? kOk : kFailed;
  }

  bool Downloadable() const { return performed && response.completed; }

  // Only an observer that asks gets the header lines; one set during the exchange may find none.
  QORHttpExchange Observed(const std::string* requestBody, const Watchers& watchers) const {
    QORHttpExchange seen;
    static_cast<QORHttpTransfer&>(seen) = response;
    if (!watchers.WantsHeaders()) {
      seen.sentHeaderLines.clear();
      seen.receivedHeaderLines.clear();
    }
    seen.method = verb;
    seen.url = url;
    seen.requestBody = requestBody != nullptr ? *requestBody : std::string();
    seen.responseBody = response.body.View();
    return seen;
  }
};

// A client whose state finds no memory refuses every operation.
QORHttpClient::QORHttpClient(void*, int, int) : m_impl(new (std::nothrow) Impl()) {}

QORHttpClient::~QORHttpClient() = default;

// Changes an operation made before it threw are not undone, so operations set their flags in an
// order that holds up at any step.
template <class Operation>
int QORHttpClient::Run(Operation&& operation) {
  if (!m_impl) return kFailed;
  return QORNoThrow(kFailed, kFailed, [&] { return operation(*m_impl); });
}

int QORHttpClient::AddRequestHeaders(const char* lines, unsigned modifiers) {
  if (lines == nullptr) return kFailed;
  const bool coalesce = (modifiers & QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) != 0;
  return Run([&](Impl& impl) { return impl.headers.AddLines(lines, coalesce) ? kOk : kFailed; });
}

int QORHttpClient::OpenRequest(const char* verb, const char* url, unsigned, const char**) {
  return Run([&](Impl& impl) {
    // Keep-alive is always on and the Accept header comes from the caller's lines, so the
    // flags and accept types change nothing.
    impl.opened = false;
    // The client is already closed to sending at this point, so a refused verb or URL cannot lead
    // to a request to the previous URL.
    if (url == nullptr) return kFailed;
    const std::string method = verb != nullptr ? verb : "GET";
    if (!qor::http::IsToken(method)) return kFailed;
    std::string_view target(url);
    // The request line's version, as a caller of the old API writes it; the settings choose
    // the version spoken, so a server that offers HTTP/2 gets it for this request too.
    constexpr std::string_view kVersionSuffix = " HTTP/1.1";
    if (target.ends_with(kVersionSuffix)) target.remove_suffix(kVersionSuffix.size());
    if (!IsSendableUrl(target)) return kFailed;
    impl.verb = method;
    impl.url = target;
    // Set last: if storing the verb or URL throws, the client stays unopened.
    impl.opened = true;
    return kOk;
  });
}

int QORHttpClient::BeginSendRequest(int, std::size_t totalLength) {
  return Run([&](Impl& impl) {
    if (!impl.opened) return kFailed;
    impl.collecting = true;
    impl.announced = totalLength;
    impl.body.clear();
    // Up to 16 MiB one allocation serves the whole body. Beyond that the string grows with the
    // data, so a large number alone claims no memory.
    if (totalLength <= kMaxReserve) impl.body.reserve(totalLength);
    return kOk;
  });
}

int QORHttpClient::SendRawData(const char* data, std::size_t length) {
  return Run([&](Impl& impl) {
    if (!impl.collecting) return kFailed;
    // An empty piece succeeds even with null data, so this test comes before the null check.
    if (length == 0) return kOk;
    if (data == nullptr) return kFailed;
    // Subtracting avoids the overflow that adding the sizes could cause. With 10 bytes announced
    // and 8 held, 2 more pass and 3 are refused as a whole.
    if (length > impl.announced - impl.body.size()) return kFailed;
    impl.body.append(data, length);
    return kOk;
  });
}

int QORHttpClient::CloseRequest() {
  return Run([](Impl& impl) {
    if (!impl.collecting) return kFailed;
    // Cleared before the length check, so one BeginSendRequest allows one CloseRequest, whether it
    // sends or fails.
    impl.collecting = false;
    // The length was announced; a body that falls short of it is not sent.
    if (impl.body.size() != impl.announced) return kFailed;
    return impl.Perform(&impl.body);
  });
}

int QORHttpClient::SendRequest(const char* extraHeaders, std::size_t length) {
  return Run([&](Impl& impl) {
    if (!impl.opened) return kFailed;
    // The length bounds the text, so it needs no terminator.
    if (extraHeaders != nullptr && length > 0 && !impl.headers.AddLines({extraHeaders, length}, false)) {
      return kFailed;
    }
    return impl.Perform(nullptr);
  });
}

int QORHttpClient::GetResponseHeaders(char** buffer, unsigned long* length, unsigned long*, unsigned infoLevel,
                                      const char*) {
  if (buffer == nullptr || length == nullptr) return kFailed;
  *buffer = nullptr;
  *length = 0;
  // Both outputs are emptied by now, so a failure from here on leaves the caller with null and 0.
  return Run([&](Impl& impl) {
    const ExchangeResult& response = impl.response;
    // Less strict than Download: an exchange that broke off after its status code arrived can
    // still be asked for its headers.
    if (!impl.performed || response.statusCode == 0) return kFailed;
    switch (infoLevel) {
      case QOR_HTTP_QUERY_STATUS_CODE:
        return CopyOut(std::to_string(response.statusCode), buffer, length);
      case QOR_HTTP_QUERY_STATUS_TEXT:
        return CopyOut(response.statusText, buffer, length);
      case QOR_HTTP_QUERY_RAW_HEADERS_CRLF:
        return CopyOut(RawHeaders(response), buffer, length);
      default:
        return kFailed;
    }
  });
}

int QORHttpClient::Download(unsigned long* length, char** data) {
  if (length == nullptr || data == nullptr) return kFailed;
  *length = 0;
  *data = nullptr;
  // The body is handed over, not copied: like a read from the connection, the download
  // consumes it, and a second one answers the empty body.
  return Run([&](Impl& impl) {
    if (!impl.Downloadable()) return kFailed;
    // The size reaches the caller only once there is data, so a failed release leaves the length
    // at 0.
    std::size_t size = 0;
    *data = impl.response.body.Release(size);
    if (*data == nullptr) return kFailed;
    *length = static_cast<unsigned long>(size);
    return kOk;
  });
}

int QORHttpClient::Download(QORUnicodeString& body) {
  // The && skips Release for an incomplete answer, which leaves the caller's string as it was.
  return Run([&](Impl& impl) { return impl.Downloadable() && impl.response.body.Release(body) ? kOk : kFailed; });
}

void QORHttpClient::LimitAnswer(std::size_t bytes) {
  // A client made without memory has no exchange to limit.
  if (m_impl) m_impl->answerLimit = bytes;
}

// Like the limit, it applies from the next exchange on and lasts until set again.
void QORHttpClient::SpareAnswerBytes(std::size_t bytes) {
  if (m_impl) m_impl->spareAnswerBytes = bytes;
}

// The reference leads into the last response, so the next exchange changes the text; copy it to
// keep it.
const std::string& QORHttpClient::ErrorText() const {
  // Short enough to need no heap, which is what the client lacked.
  static const std::string kNoClient = "out of memory";
  return m_impl ? m_impl->response.error : kNoClient;
}

// There is one observer for all clients: a new one replaces the old, and an empty one ends the
// watching. An exchange that has already copied the old one still calls it.
void QORHttpClient::SetObserver(QORHttpObserver observer, QORHttpObserverView view) {
  std::lock_guard lock(Watching().mutex);
  Watching().watchers.observer = std::move(observer);
  Watching().watchers.view = view;
}

// A hook set while an exchange runs is first used by the next one.
void QORHttpClient::SetProgressHook(QORHttpProgressHook hook) {
  std::lock_guard lock(Watching().mutex);
  Watching().watchers.progress = std::move(hook);
}

void QORHttpClient::SetThreadObserver(QORHttpObserver observer, QORHttpObserverView view) {
  ThreadWatchers().observer = std::move(observer);
  ThreadWatchers().view = view;
}

void QORHttpClient::SetThreadProgressHook(QORHttpProgressHook hook) { ThreadWatchers().progress = std::move(hook); }

long QORHttpSessionTesting::ConnectionsOpened() {
  return qor::http::CurlSession::ConnectionsOpenedOnThisThread();
}

void QORHttpSessionTesting::ResetSession() { qor::http::CurlSession::ResetThisThread(); }

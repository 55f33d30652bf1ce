/// \struct QORHttpExchange
/// QORHttpExchange: what an observer of the HTTP client sees of one finished exchange.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "QORHttpTransfer.h"

/// What an observer sees of one finished exchange. Its header lines stay empty unless the
/// observer asked for them, so by default it holds no token, security context or cookie.
struct QORHttpExchange : QORHttpTransfer {
  /// The request's method.
  std::string method;
  /// The request's URL.
  std::string url;
  /// The request's body.
  std::string requestBody;
  /// Empty when the answer did not arrive whole. It views the client's buffer, which goes
  /// with the download after the observer's call: an observer that keeps the body copies it.
  std::string_view responseBody;
};

using QORHttpObserver = std::function<void(const QORHttpExchange&)>;

/// What an observer is shown of each exchange. Headers carry secrets, so they are only
/// shown to an observer that asks for them.
enum class QORHttpObserverView { kWithoutHeaders, kWithHeaders };

// Why a transfer brought no whole answer, sorted by what a person would do about it, and
// whether the proxy, rather than the server, is the one that failed it.
#pragma once

#include <curl/curl.h>

#include "QORHttpSettings.h"
#include "QORHttpTransfer.h"

namespace qor::http {

struct FailureContext {
  CURLcode code = CURLE_OK;
  const QORHttpSettings& settings;
  // A proxy served the exchange.
  bool proxied = false;
  // The connection (and the proxy's tunnel, and TLS) was up and the request went out.
  bool requestSent = false;
  // The answer's first bytes were not HTTP/1 ("Received HTTP/0.9").
  bool answerNotHttp1 = false;
  // The answer announced a body past the limit, so none of it was read.
  bool announcedTooLarge = false;
};

// Sets `transfer.failure` and `transfer.failedAtProxy` from the code and the timings of
// `easy`; an exchange that completed gets kNone, unless its status is the proxy's 407.
void ClassifyFailure(CURL* easy, const FailureContext& context, QORHttpTransfer& transfer);

}  // namespace qor::http

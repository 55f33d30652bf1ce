// The answer's header lines as libcurl hands them over, one at a time: the last block's
// lines and status text into the result, its hints (a login, a size) into AnswerHeaders,
// the TLS facts at each block's end, and the refusal, before any of it is read, of a body
// announced past the limit.
#pragma once

#include <curl/curl.h>

#include <cstddef>

#include "AnswerHeaders.h"
#include "HttpExchange.h"

namespace qor::http {

// What the header callback needs besides the result; it outlives the transfer.
struct HeaderContext {
  HeaderContext(CURL* transfer, ExchangeResult& into, bool noBody) : easy(transfer), result(into), bodiless(noBody) {}

  CURL* easy;
  ExchangeResult& result;
  // A HEAD request: no body follows whatever the lines announce.
  bool bodiless;
  AnswerHeaders headers;
  // The block is an interim answer (1xx).
  bool interim = false;
  bool announcedTooLarge = false;
};

// CURLOPT_HEADERFUNCTION, with a HeaderContext as its data.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user);

}  // namespace qor::http

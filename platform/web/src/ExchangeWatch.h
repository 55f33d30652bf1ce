// What an exchange shows besides its answer, for those who watch it: the header lines as
// they go over the wire, its progress while it runs, its sizes and duration once it ended.
#pragma once

#include <curl/curl.h>

#include <chrono>

#include "HttpExchange.h"

namespace qor::http {

class ExchangeWatch {
 public:
  // The request and the result outlive the watch.
  ExchangeWatch(const ExchangeRequest& request, ExchangeResult& result);
  ExchangeWatch(const ExchangeWatch&) = delete;
  ExchangeWatch& operator=(const ExchangeWatch&) = delete;

  // Sets on `easy` the callbacks that the request asks for.
  [[nodiscard]] CURLcode Attach(CURL* easy);
  // After the transfer: its sizes and duration into the result, and the hook's last call.
  void Finish(CURL* easy);

  // For libcurl's callbacks.
  void KeepHeaderLines(curl_infotype type, const char* data, std::size_t size);
  void Report(const QORHttpProgress& progress) const;
  double Seconds() const;

 private:
  const ExchangeRequest& m_request;
  ExchangeResult& m_result;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace qor::http

/*
 * Turns libcurl's debug and progress callbacks into header lines and progress reports for one
 * exchange. Attach comes before the transfer and hands libcurl this object's address, so the watch
 * must stay alive while the transfer runs. Finish comes after it, whether it succeeded or not, and
 * stores the totals before it sends the closing report.
 */
#include "ExchangeWatch.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "CurlHandles.h"
#include "QORNoThrow.h"

namespace qor::http {

namespace {

int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  static_cast<ExchangeWatch*>(user)->KeepHeaderLines(type, data, size);
  return 0;
}

int OnProgress(void* user, curl_off_t toReceive, curl_off_t received, curl_off_t toSend, curl_off_t sent) {
  const auto* watch = static_cast<const ExchangeWatch*>(user);
  watch->Report({.bytesSent = sent,
                 .bytesToSend = toSend,
                 .bytesReceived = received,
                 .bytesExpected = toReceive,
                 .seconds = watch->Seconds()});
  // Any nonzero value, bar libcurl's own "continue" code, would abort the transfer.
  return 0;
}

// Only for infos that libcurl writes as a curl_off_t; one it cannot give counts as 0.
curl_off_t Info(CURL* easy, CURLINFO info) {
  curl_off_t value = 0;
  return curl_easy_getinfo(easy, info, &value) == CURLE_OK ? value : 0;
}

}  // namespace

ExchangeWatch::ExchangeWatch(const ExchangeRequest& request, ExchangeResult& result)
    : m_request(request), m_result(result) {}

CURLcode ExchangeWatch::Attach(CURL* easy) {
  EasyOptions options(easy);
  if (m_request.withHeaderLines) {
    // With a debug function, verbose mode writes nothing to stderr: it feeds the function.
    options.Set(CURLOPT_DEBUGFUNCTION, &OnDebug).Set(CURLOPT_DEBUGDATA, this).Set(CURLOPT_VERBOSE, 1L);
  }
  if (m_request.progress != nullptr && *m_request.progress) {
    options.Set(CURLOPT_XFERINFOFUNCTION, &OnProgress)
        .Set(CURLOPT_XFERINFODATA, this)
        .Set(CURLOPT_NOPROGRESS, 0L);
  }
  return options.Result();
}

void ExchangeWatch::Finish(CURL* easy) {
  m_result.bytesSent = Info(easy, CURLINFO_SIZE_UPLOAD_T);
  m_result.bytesReceived = Info(easy, CURLINFO_SIZE_DOWNLOAD_T);
  // libcurl gives the time in microseconds: 1500000 becomes 1.5.
  m_result.seconds = static_cast<double>(Info(easy, CURLINFO_TOTAL_TIME_T)) / 1e6;
  // The expected sizes repeat the actual ones, so this report looks complete even after a broken
  // transfer. Its seconds run from the watch's construction, not from libcurl's clock.
  Report({.bytesSent = m_result.bytesSent,
          .bytesToSend = m_result.bytesSent,
          .bytesReceived = m_result.bytesReceived,
          .bytesExpected = m_result.bytesReceived,
          .seconds = Seconds(),
          .finished = true});
}

void ExchangeWatch::KeepHeaderLines(curl_infotype type, const char* data, std::size_t size) {
  if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN) return;
  std::vector<std::string>& lines =
      type == CURLINFO_HEADER_OUT ? m_result.sentHeaderLines : m_result.receivedHeaderLines;
  // A request's header block comes whole, an answer's a line at a time.
  std::string_view text(data, size);
  // Out of memory, the watcher sees fewer lines; the exchange goes on.
  (void)QORNoThrow(false, false, [&] {
    // "GET / HTTP/1.1\r\nHost: a\r\n\r\n" yields two lines, as the empty one that ends the block
    // is dropped. Both min calls serve a last line without '\n', where find returns npos: the rest
    // is taken whole and the loop ends.
    while (!text.empty()) {
      const std::size_t end = std::min(text.find('\n'), text.size());
      std::string_view line = text.substr(0, end);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (!line.empty()) lines.emplace_back(line);
      text.remove_prefix(std::min(end + 1, text.size()));
    }
    return true;
  });
}

void ExchangeWatch::Report(const QORHttpProgress& progress) const {
  if (m_request.progress == nullptr || !*m_request.progress) return;
  // The hook only watches; its failure must not reach libcurl.
  (void)QORNoThrow(false, false, [&] {
    (*m_request.progress)(progress);
    return true;
  });
}

double ExchangeWatch::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

}  // namespace qor::http

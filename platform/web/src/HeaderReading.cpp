#include "HeaderReading.h"

#include <algorithm>
#include <cstdint>

#include "QORNoThrow.h"
#include "TlsFacts.h"

namespace qor::http {

namespace {

// An announced body larger than this is not reserved up front; it still may arrive.
constexpr std::size_t kMaxReserve = std::size_t{64} << 20;

std::string ReasonPhrase(std::string_view statusLine) {
  // "HTTP/1.1 404 Not Found": the text after the code, which a server may leave out.
  const auto afterVersion = statusLine.find(' ');
  if (afterVersion == std::string_view::npos) return {};
  const auto afterCode = statusLine.find(' ', afterVersion + 1);
  if (afterCode == std::string_view::npos) return {};
  return std::string(statusLine.substr(afterCode + 1));
}

// "HTTP/1.1 100 Continue" and the like: a block that no body follows.
bool IsInterim(std::string_view statusLine) {
  const auto afterVersion = statusLine.find(' ');
  return afterVersion != std::string_view::npos && statusLine.substr(afterVersion + 1).starts_with('1');
}

// At the end of a block: the TLS facts of the connection, room for the announced body, and
// the refusal of one announced past the limit before any of it is read.
bool EndOfBlock(HeaderContext& context) {
  ReadTlsFacts(context.easy, context.result.tls);
  const std::int64_t announced = context.headers.announcedLength;
  if (context.interim || context.bodiless || announced < 0) return true;
  const auto length = static_cast<std::uint64_t>(announced);
  ExchangeResult& result = context.result;
  // Counted after decoding, so only a body sent as it is tells its size.
  if (!context.headers.encoded && length > result.answerLimit) {
    result.answerTooLarge = true;
    context.announcedTooLarge = true;
    return false;
  }
  if (length <= kMaxReserve) (void)result.body.Reserve(std::min<std::size_t>(length, result.answerLimit));
  return true;
}

}  // namespace

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* context = static_cast<HeaderContext*>(user);
  ExchangeResult* result = &context->result;
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Nothing may be thrown through libcurl: a line that finds no memory ends the transfer.
  return QORNoThrow(size_t{0}, size_t{0}, [&] {
    if (line.empty()) {
      result->headerLines.emplace_back(line);
      return EndOfBlock(*context) ? bytes : size_t{0};
    }
    // Each status line opens a new block (an interim answer, a proxy's CONNECT answer).
    if (line.starts_with("HTTP/")) {
      result->headerLines.clear();
      result->statusText = ReasonPhrase(line);
      context->interim = IsInterim(line);
    }
    result->headerLines.emplace_back(line);
    context->headers.Take(line);
    return bytes;
  });
}

}  // namespace qor::http

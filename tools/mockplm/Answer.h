// What a route of the mock server answers, and the one writer that puts every answer on
// the wire: whole, or broken on purpose as its Delivery says (cut short, chunked and cut,
// reset, dripped, or whole and then closed without notice).
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mockplm {

inline constexpr const char* kJson = "application/json";

// How an answer's body goes on the wire: its first bytes (all of them, or half), at once
// or a byte at a time, then an ending. The default sends the whole body at once.
struct Delivery {
  enum class Ending {
    // The answer is whole; the connection stays open.
    kComplete,
    // The connection closes where the body stops, after a whole body too, though the
    // answer promised to keep it open. Nothing more is read from it.
    kClose,
    // The connection is reset (TCP RST) where the body stops.
    kReset,
  };
  // Chunked transfer coding instead of a Content-Length.
  bool chunked = false;
  // The Content-Length announces this many bytes more than the body holds.
  std::size_t overstated = 0;
  // Only the first half of the body is sent.
  bool half = false;
  // Non-zero: the body goes a byte at a time, each after this pause.
  std::chrono::milliseconds byteGap{0};
  Ending ending = Ending::kComplete;

  // Whether the ending acts on the connection itself, which the writer must then be given.
  bool NeedsConnection() const { return ending == Ending::kReset; }
};

struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = kJson;
  httplib::Headers headers;
  Delivery delivery;
};

Answer Reply(int status, std::string body, std::string contentType = kJson);
// The server's JSON shape of a refusal: {"success":false,"message":...}.
Answer Failure(int status, std::string_view message);

// Waits up to the duration between dripped bytes; false when the answer must stop.
using Pause = std::function<bool(std::chrono::milliseconds)>;

// Puts `answer` into `response`, whose connection is the accepted socket `connection`
// (-1 when unknown; only a Delivery that NeedsConnection uses it). An empty body, or one
// after a status that allows none, goes whole: there is nothing to break.
void WriteAnswer(Answer answer, int connection, Pause pause, httplib::Response& response);

}  // namespace mockplm

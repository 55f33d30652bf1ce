// What a route of the mock server answers, and the one writer that puts every answer on
// the wire, compressed when the client accepts it: whole, or broken on purpose as its
// Delivery says (cut short, chunked and cut, reset, dripped, whole and then closed without
// notice, or without end).
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ContentCoding.h"
#include "PacedWriter.h"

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
  // Non-zero: the bytes of the body, as it goes on the wire, go at this rate. A whole body
  // that goes compressed is then encoded as it is sent, as a streaming server does, so it
  // goes without a Content-Length.
  long long bytesPerSecond = 0;
  Ending ending = Ending::kComplete;
  // After the body, blanks without end (2 GiB at the most, a guard against a client that
  // never stops), in chunks and without a length.
  bool endless = false;

  // Whether the body goes whole, at once, and the answer ends well: nothing is broken.
  bool Whole() const {
    return !chunked && overstated == 0 && !half && byteGap.count() == 0 && ending == Ending::kComplete && !endless;
  }
  // Whether the ending acts on the connection itself, which the writer must then be given.
  bool NeedsConnection() const { return ending == Ending::kReset; }
};

struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = kJson;
  httplib::Headers headers;
  Delivery delivery;
  // Non-zero: instead of `body`, an answer without graphs padded to this many bytes (at least
  // 32), made as it is written.
  std::size_t paddedTo = 0;
};

Answer Reply(int status, std::string body, std::string contentType = kJson);
// The server's JSON shape of a refusal: {"success":false,"message":...}.
Answer Failure(int status, std::string_view message);
// 200 with a body that begins with `head` and never ends.
Answer Endless(std::string head);

// Puts `answer` into `response`, whose connection is the accepted socket `connection`
// (-1 when unknown; only a Delivery that NeedsConnection uses it), and answers the coding
// its body went in. That is `accepted` unless the body is shorter than 64 bytes, when
// compressing would only make it longer. A compressed body that goes whole and is longer than
// one piece of the encoder's stream (256 KiB) is encoded as it is sent, without a length. An empty body, or one after a status that allows
// none, goes whole and as it is: there is nothing to break. `pause` serves the dripped bytes
// and the paced ones.
ContentCoding WriteAnswer(Answer answer, ContentCoding accepted, int connection, Pause pause,
                          httplib::Response& response);

}  // namespace mockplm

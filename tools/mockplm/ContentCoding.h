// The content codings the mock server answers in: what a request's Accept-Encoding lets it
// use, and an encoder for each.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace mockplm {

enum class ContentCoding { kIdentity, kGzip, kBrotli };

// The levels of servers that compress their answers as they send them. gzip: zlib's usual
// level. Brotli: a server pays the quality for every answer; on version graphs 5 encodes about
// 120 MB a second, 4 twice that for a tenth more bytes, so 4.
inline constexpr int kGzipLevel = 6;
inline constexpr int kBrotliQuality = 4;

// The coding for an answer to a request that sent "Accept-Encoding: <accepted>": Brotli,
// else gzip, when the list accepts it with a weight above 0; identity otherwise.
ContentCoding ChooseCoding(std::string_view accepted);
// Its Content-Encoding name: "br", "gzip", or "" for identity.
std::string_view CodingName(ContentCoding coding);

// Encodes one stream piece by piece. Each piece is flushed, so a client can decode what it
// got so far; the last piece closes the stream.
class Encoder {
 public:
  explicit Encoder(ContentCoding coding);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // The encoded bytes of `piece`. Throws std::runtime_error when the codec fails.
  std::string Encode(std::string_view piece, bool last);

  // One codec's stream state; each kind is defined beside the encoder's code.
  struct Codec;

 private:
  std::unique_ptr<Codec> m_codec;
};

// `body` in `coding`, whole.
std::string EncodeWhole(ContentCoding coding, std::string_view body);

}  // namespace mockplm

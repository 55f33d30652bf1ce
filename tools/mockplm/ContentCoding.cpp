/*
 * Picks a content coding from an Accept-Encoding list and encodes bodies in it, whole or piece by
 * piece. ChooseCoding splits the list and lets Weight rule out refused items; MakeCodec turns the
 * choice into a codec that holds one stream's state. An Encoder only forwards to its codec, so the
 * pieces must come in stream order and the one marked last must end them. A codec that fails
 * throws std::runtime_error, from its constructor or from Encode.
 */
#include "ContentCoding.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace mockplm {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  // The four-iterator form also compares lengths, so "gz" does not match "gzip". The casts matter
  // because tolower is undefined for a negative char.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The weight of one "coding;q=0.5" item; 1 when it names none.
double Weight(std::string_view parameters) {
  // "level=1;q=0.5" takes two rounds: "level=1" is skipped, then "0.5" is parsed. The first "q="
  // found decides.
  while (!parameters.empty()) {
    const auto semicolon = parameters.find(';');
    const std::string_view parameter = Trimmed(parameters.substr(0, semicolon));
    parameters = semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
    if (parameter.size() < 2 || !SameName(parameter.substr(0, 2), "q=")) continue;
    // The copy gives strtod the terminating null that a view lacks. Text that holds no number
    // parses as 0, which ChooseCoding takes as a refusal.
    return std::strtod(std::string(parameter.substr(2)).c_str(), nullptr);
  }
  return 1;
}

// Enough room for what one flushed piece of a few hundred kilobytes becomes.
constexpr std::size_t kOutBlock = 64 * 1024;

// The usual window of 4 MiB, and the generic mode: JSON is not prose.
constexpr int kBrotliWindowBits = 22;

}  // namespace

ContentCoding ChooseCoding(std::string_view accepted) {
  bool gzip = false;
  bool brotli = false;
  while (!accepted.empty()) {
    // For "gzip;q=0, br" the first round skips gzip for its zero weight; the second trims " br"
    // and sets brotli. After the last item `accepted` becomes empty, which ends the loop.
    const auto comma = accepted.find(',');
    const std::string_view item = accepted.substr(0, comma);
    accepted = comma == std::string_view::npos ? std::string_view() : accepted.substr(comma + 1);
    const auto semicolon = item.find(';');
    const std::string_view name = Trimmed(item.substr(0, semicolon));
    if (Weight(semicolon == std::string_view::npos ? "" : item.substr(semicolon + 1)) <= 0) continue;
    const bool any = name == "*";
    brotli = brotli || any || SameName(name, "br");
    gzip = gzip || any || SameName(name, "gzip") || SameName(name, "x-gzip");
  }
  // Weights only admit or exclude, they do not rank: "gzip, br;q=0.1" still gives Brotli.
  if (brotli) return ContentCoding::kBrotli;
  return gzip ? ContentCoding::kGzip : ContentCoding::kIdentity;
}

std::string_view CodingName(ContentCoding coding) {
  switch (coding) {
    case ContentCoding::kGzip:
      return "gzip";
    case ContentCoding::kBrotli:
      return "br";
    case ContentCoding::kIdentity:
      break;
  }
  return "";
}

// Defined here, so that users of the header need neither zlib nor brotli.
struct Encoder::Codec {
  virtual ~Codec() = default;
  virtual std::string Encode(std::string_view piece, bool last) = 0;
};

namespace {

class IdentityCodec : public Encoder::Codec {
 public:
  std::string Encode(std::string_view piece, bool) override { return std::string(piece); }
};

class GzipCodec : public Encoder::Codec {
 public:
  GzipCodec() {
    // 15 + 16: the largest window, with a gzip header and trailer.
    if (deflateInit2(&m_stream, kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("zlib cannot start a gzip stream");
  }
  ~GzipCodec() override { deflateEnd(&m_stream); }

  std::string Encode(std::string_view piece, bool last) override {
    std::string out;
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    m_stream.avail_in = static_cast<uInt>(piece.size());
    // A sync flush brings out everything fed so far, on a byte boundary; finishing also writes the
    // gzip trailer.
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      char block[kOutBlock];
      m_stream.next_out = reinterpret_cast<Bytef*>(block);
      m_stream.avail_out = sizeof block;
      const int result = deflate(&m_stream, flush);
      // Z_BUF_ERROR is let through, as it only means that no progress was possible. An empty piece
      // right after a flush ends that way and encodes to nothing.
      if (result == Z_STREAM_ERROR) throw std::runtime_error("zlib failed to deflate");
      // avail_out is what deflate left unused, so the difference is what it wrote. A block filled
      // to the brim may mean that more is waiting, hence another round.
      out.append(block, sizeof block - m_stream.avail_out);
      // Done when deflate had room to spare, or when it ended the stream.
      if (last ? result == Z_STREAM_END : m_stream.avail_out != 0) return out;
    }
  }

 private:
  z_stream m_stream{};
};

class BrotliCodec : public Encoder::Codec {
 public:
  BrotliCodec() : m_state(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance) {
    // The default quality (11) is far too slow for answers made anew for every request.
    BrotliEncoderState* const state = m_state.get();
    // The parameters must be set before the first piece is compressed. When one is rejected, the
    // throw still frees the state, because m_state is complete by then.
    const bool set = state != nullptr && BrotliEncoderSetParameter(state, BROTLI_PARAM_QUALITY, kBrotliQuality) &&
                     BrotliEncoderSetParameter(state, BROTLI_PARAM_LGWIN, kBrotliWindowBits) &&
                     BrotliEncoderSetParameter(state, BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC);
    if (!set) throw std::runtime_error("brotli cannot start a stream");
  }

  std::string Encode(std::string_view piece, bool last) override {
    std::string out;
    std::size_t availableIn = piece.size();
    auto* nextIn = reinterpret_cast<const uint8_t*>(piece.data());
    const BrotliEncoderOperation operation = last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_FLUSH;
    // Brotli wants the same operation repeated until it has taken all the input and handed out all
    // its output; the call itself advances nextIn and availableIn between rounds.
    for (;;) {
      uint8_t block[kOutBlock];
      std::size_t availableOut = sizeof block;
      uint8_t* nextOut = block;
      if (!BrotliEncoderCompressStream(m_state.get(), operation, &availableIn, &nextIn, &availableOut, &nextOut,
                                       nullptr))
        throw std::runtime_error("brotli failed to compress");
      out.append(reinterpret_cast<const char*>(block), sizeof block - availableOut);
      const bool drained = availableIn == 0 && !BrotliEncoderHasMoreOutput(m_state.get());
      // A drained flush is complete, but a last piece also needs the stream's end to have been
      // written.
      if (drained && (!last || BrotliEncoderIsFinished(m_state.get()))) return out;
    }
  }

 private:
  std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> m_state;
};

std::unique_ptr<Encoder::Codec> MakeCodec(ContentCoding coding) {
  switch (coding) {
    case ContentCoding::kGzip:
      return std::make_unique<GzipCodec>();
    case ContentCoding::kBrotli:
      return std::make_unique<BrotliCodec>();
    case ContentCoding::kIdentity:
      break;
  }
  return std::make_unique<IdentityCodec>();
}

}  // namespace

Encoder::Encoder(ContentCoding coding) : m_codec(MakeCodec(coding)) {}

// Defaulted here and not in the header, since unique_ptr can only delete a Codec whose definition
// is known.
Encoder::~Encoder() = default;

std::string Encoder::Encode(std::string_view piece, bool last) { return m_codec->Encode(piece, last); }

// A single piece marked last makes a complete stream, so the encoder can be a temporary.
std::string EncodeWhole(ContentCoding coding, std::string_view body) { return Encoder(coding).Encode(body, true); }

}  // namespace mockplm

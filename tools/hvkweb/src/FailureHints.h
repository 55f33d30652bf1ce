// Why an exchange with the PLM server failed, told as a person can act on it: who answered
// (the server or the proxy), in the server's own words, with the option or file that
// helps. The module's result codes say only that it failed; this is the CLI's telling.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "QORHttpExchange.h"
#include "ServerWords.h"

namespace hvkweb {

class KnownSecrets;

// What the telling needs of one exchange, without its body or header lines.
struct ExchangeNote {
  // The exchange's facts and its request body; its answer body views nothing (its keeper
  // may point it at a copy) and its header lines are left out.
  QORHttpExchange exchange;
  // A GET of the CSRF token, and whether its answer held a token.
  bool tokenRequest = false;
  bool tokenGiven = false;
  // The server's words in an answer that was refused or not JSON; secrets scrubbed.
  ServerWords words;
};

// The note of `exchange`, whose body is still whole.
ExchangeNote NoteOf(const QORHttpExchange& exchange, const KnownSecrets& secrets);

// The limits the exchanges ran under: the answer limit (--max-answer) and the token
// answer's own, lower one.
struct AnswerLimits {
  std::size_t answer = 0;
  std::size_t tokenAnswer = 0;
};

struct FailureStory {
  // For the error line, after what failed: "the server answered 403 Forbidden to POST
  // URL: "invalid CSRF token""; empty when there was no exchange.
  std::string why;
  // Lines of advice that go below the error line.
  std::vector<std::string> hints;
};

// The story of the last request of `notes` (the token request before it included).
FailureStory TellFailure(const std::vector<ExchangeNote>& notes, const AnswerLimits& limits);

}  // namespace hvkweb

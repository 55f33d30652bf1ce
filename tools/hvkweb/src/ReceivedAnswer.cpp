#include "ReceivedAnswer.h"

#include <fstream>
#include <string_view>

#include "ConnectionOptions.h"
#include "ExchangeLog.h"
#include "QORGetEnv.h"

namespace hvkweb {

namespace {

constexpr std::string_view kAnswerKey = "JsonOutputContent=";
// What the replay strips from both ends of a value.
constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Stripped(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string ReplayedAnswer() {
  // Without a folder the module reads no file, and neither does this.
  const char* const folder = QORGetEnv("RBK_ODT_REC");
  if (folder == nullptr || *folder == '\0') return {};
  std::ifstream file(ReplayFile());
  std::string answer;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(kAnswerKey)) answer = Stripped(std::string_view(line).substr(kAnswerKey.size()));
  }
  return answer;
}

}  // namespace

std::string ReceivedAnswer(const ExchangeLog& log) {
  if (ReplaySelected()) return ReplayedAnswer();
  const std::optional<QORHttpExchange> post = log.Last("POST");
  if (!post || !post->completed || post->statusCode != 200) return {};
  return post->responseBody;
}

}  // namespace hvkweb

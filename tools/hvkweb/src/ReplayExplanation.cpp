#include "ReplayExplanation.h"

#include <simdjson.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "ConnectionOptions.h"
#include "InputText.h"
#include "QORGetEnv.h"
#include "QORHttpSettings.h"
#include "QORHvkSimulatorReader.h"
#include "QORHvkWireFormat.h"
#include "QORUnicodeString.h"

namespace hvkweb {

namespace {

constexpr const char* kFolderVariable = qorwire::kReplayFolderVariable;
enum Key : std::size_t {
  kInputContent = qorwire::kInputContentIndex,
  kOutputCode = qorwire::kOutputCodeIndex,
  kOutputStatus = qorwire::kOutputStatusIndex,
  kOutputContent = qorwire::kOutputContentIndex,
  kKeyCount = qorwire::kSimulatorKeyCount
};
constexpr const auto& kKeys = qorwire::kSimulatorKeys;
// Ids listed in one explanation; the rest are counted.
constexpr std::size_t kIdsShown = 5;

// The file's values stay where the reader put them: the answer is not copied again.
struct Recording {
  std::string path;
  qorwire::SimulatorValues file;

  std::string_view Value(Key key) const { return file.values[key].View(); }
  bool Set(Key key) const { return file.set[key]; }
};

// As QORUnicodeString::Strip, without a copy.
std::string_view Stripped(std::string_view text) { return Trimmed(text, QORUnicodeString::kBlanks); }

// Why the replay refuses the file, as `read` found it; empty when it read the file.
std::string Refusal(const Recording& recording, const qorwire::SimulatorRead& read) {
  using Status = qorwire::SimulatorReadStatus;
  switch (read.status) {
    case Status::kRead:
      return {};
    case Status::kNotOpened:
      if (read.error == ENOENT) return "the replay looks for " + recording.path + ", which does not exist";
      return "the replay cannot open " + recording.path + ": " + std::strerror(read.error);
    case Status::kNotRegular:
      return "the replay refuses " + recording.path + ": it is no regular file";
    case Status::kTooLarge:
      return "the replay refuses " + recording.path + ": it is larger than the answer limit of " +
             std::to_string(QORHttpSettings::Get().maxAnswerBytes) + " bytes (--max-answer)";
    case Status::kNotRead:
      return "the replay cannot read " + recording.path + ": " + std::strerror(read.error);
    case Status::kKeyLeftEmpty:
      return recording.path + ":" + std::to_string(read.line) + " leaves " + std::string(kKeys[read.key]) +
             " empty, so the replay refuses the file";
  }
  return "the replay refuses " + recording.path;
}

// Empty when the file reads as the replay reads it, with a recorded request; else why not.
// It is read by the replay's own reader, within the answer limit in force.
std::string ReadRecording(Recording& recording) {
  const char* folder = QORGetEnv(kFolderVariable);
  const std::string fileName = qorwire::SimulatorFileName();
  if (folder == nullptr || *folder == '\0')
    return std::string(kFolderVariable) + " names no folder to read " + fileName + " from";
  recording.path = ReplayFile();
  std::error_code failed;
  if (!std::filesystem::is_directory(folder, failed)) {
    const bool exists = std::filesystem::exists(folder, failed);
    return "the replay looks for " + fileName + " in the folder " + folder + " (" + kFolderVariable + "), " +
           (exists ? "which is no folder" : "which does not exist");
  }
  const qorwire::SimulatorRead read =
      qorwire::ReadSimulatorFile(recording.path.c_str(), QORHttpSettings::Get().maxAnswerBytes, recording.file);
  if (std::string refused = Refusal(recording, read); !refused.empty()) return refused;
  if (!recording.Set(kInputContent))
    return recording.path + " records no request (it has no " + std::string(kKeys[kInputContent]) + " line)";
  return {};
}

// The ids of a version-graph request body; false when the body is no such request.
bool RequestedIds(std::string_view body, std::vector<std::string>& ids) {
  simdjson::dom::parser parser;
  simdjson::dom::array requests;
  if (parser.parse(body.data(), body.size())["graphRequests"].get_array().get(requests) != simdjson::SUCCESS) return false;
  for (const simdjson::dom::element request : requests) {
    std::string_view id;
    if (request["id"].get_string().get(id) != simdjson::SUCCESS) return false;
    ids.emplace_back(id);
  }
  return true;
}

// "a, b and 3 more": the first ids of `ids` that `other` lacks.
std::string Missing(const std::vector<std::string>& ids, const std::unordered_set<std::string_view>& other) {
  std::vector<std::string_view> missing;
  for (const std::string& id : ids) {
    if (!other.contains(id)) missing.push_back(id);
  }
  std::string text;
  for (std::size_t i = 0; i < missing.size() && i < kIdsShown; ++i)
    text += (i == 0 ? "" : ", ") + std::string(missing[i]);
  // With 7 ids missing, five are listed and the text ends in "and 2 more".
  if (missing.size() > kIdsShown) text += " and " + std::to_string(missing.size() - kIdsShown) + " more";
  return text;
}

// How the recorded ids differ from the asked ones; empty when they are the same list.
std::string IdsDifference(const std::vector<std::string>& recorded, const std::vector<std::string>& asked) {
  // The lists are compared in order first; the sets below then tell a changed order from changed
  // ids.
  if (recorded == asked) return {};
  // The sets hold views into the two vectors, which outlive them here.
  const std::unordered_set<std::string_view> recordedSet(recorded.begin(), recorded.end());
  const std::unordered_set<std::string_view> askedSet(asked.begin(), asked.end());
  const std::string notAsked = Missing(recorded, askedSet);
  const std::string notRecorded = Missing(asked, recordedSet);
  if (notAsked.empty() && notRecorded.empty()) return "it asks the same ids in another order";
  std::string text;
  if (!notAsked.empty()) text = "ids recorded but not asked: " + notAsked;
  if (!notRecorded.empty())
    text += (text.empty() ? "" : "; ") + std::string("asked but not recorded: ") + notRecorded;
  return text;
}

// Why the recorded answer to a matching request does not serve the version service.
std::string AnswerProblem(const Recording& recording) {
  const std::string where = "the answer recorded in " + recording.path;
  const std::string code(recording.Value(kOutputCode));
  if (code != "200") {
    const std::string status =
        code.empty() ? "no status" : "the status " + code + " " + std::string(recording.Value(kOutputStatus));
    return where + " has " + status + "; only 200 serves";
  }
  const std::string_view body = recording.Value(kOutputContent);
  if (body.empty()) return where + " has no body";
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(body.data(), body.size()).get(root) != simdjson::SUCCESS) return where + " is not JSON";
  if (!root["graphs"].is_array()) return where + " holds no version graphs";
  return "the request recorded in " + recording.path +
         " asks the same ids in the same order but not in the same text (the replay compares it byte for "
         "byte), or its answer does not hold version graphs as the service reads them";
}

}  // namespace

std::string ReplayNote(const std::string& server) {
  const std::string why = ReplayByOption() ? std::string("--replay")
                                            : std::string(qorwire::kReplayInputVariable) + " and " +
                                                  qorwire::kReplayCreateVariable + " are set";
  return "hvkweb: answered by replay from " + ReplayFile() + " (" + why + ")" +
         (server.empty() ? "" : "; --server was not used");
}

std::string ExplainVersionsReplay(const std::vector<std::string>& askedIds) {
  Recording recording;
  if (std::string problem = ReadRecording(recording); !problem.empty()) return problem;
  std::vector<std::string> recorded;
  if (!RequestedIds(recording.Value(kInputContent), recorded))
    return "the request recorded in " + recording.path + " asks for no version graphs";
  if (std::string difference = IdsDifference(recorded, askedIds); !difference.empty())
    return "the request recorded in " + recording.path + " differs from the one sent: " + difference;
  return AnswerProblem(recording);
}

std::string ExplainRequestReplay(const std::string& body) {
  Recording recording;
  if (std::string problem = ReadRecording(recording); !problem.empty()) return problem;
  const std::string_view recorded = recording.Value(kInputContent);
  const std::string where = "the request recorded in " + recording.path;
  if (recorded == body) return where + " is the body sent, yet the replay gave no answer";
  if (Stripped(body) == recorded)
    return where + " is the body sent without the blanks at its ends, which a simulator file cannot hold";
  std::size_t same = 0;
  while (same < body.size() && same < recorded.size() && body[same] == recorded[same]) ++same;
  return where + " differs from the body sent from its byte " + std::to_string(same + 1) + " on";
}

bool RecordedIds(std::vector<std::string>& ids) {
  Recording recording;
  ids.clear();
  return ReadRecording(recording).empty() && RequestedIds(recording.Value(kInputContent), ids);
}

std::string RecordedAnswer() {
  Recording recording;
  if (!ReadRecording(recording).empty()) return {};
  return std::string(recording.Value(kOutputContent));
}

}  // namespace hvkweb

// The simulator file as it comes, through m_ReplayFromSimulatorFile: the input is written
// as the simulator file and the web manager replays a fixed request from it. The answer must be
// the one the file's rules give, or none at all; the reader that the replay and the tools
// share must read the values those rules give, or refuse the file where they do.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "QORHvkSimulatorReader.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QOROmxOHMap.h"
#include "QOROmxSR.h"

using qorfuzz::Fail;

namespace {

const char* const kBody = "{ \"graphRequests\":[{\"id\": \"p1\"}] }";

struct Exchange {
  std::string code;
  std::string status;
  std::string content;
};

// The file's rules, written down apart from the module: every line that names a key sets
// it to the line less the key name's first occurrence and the first "=", stripped of
// blanks; an empty value fails the file; the recorded input must be the request body.
class SimulatorModel {
 public:
  using Values = std::array<std::string, 4>;

  std::optional<Exchange> Answer(std::string_view file, std::string_view body) const {
    const std::optional<Values> values = Read(file);
    if (!values || (*values)[0] != body) return std::nullopt;
    return Exchange{(*values)[1], (*values)[2], (*values)[3]};
  }

  std::optional<Values> Read(std::string_view file) const {
    Values values;
    while (!file.empty()) {
      const std::size_t end = file.find('\n');
      std::string_view line = file.substr(0, end);
      file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      for (int k = 0; k < 4; ++k) {
        const std::string_view key = qorwire::kSimulatorKeys[k];
        if (line.find(key) == std::string_view::npos) continue;
        values[k] = Strip(RemoveFirst(RemoveFirst(std::string(line), key), "="));
        if (values[k].empty()) return std::nullopt;
      }
    }
    return values;
  }

 private:
  static std::string RemoveFirst(std::string text, std::string_view what) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.erase(at, what.size());
    return text;
  }
  static std::string Strip(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return qorfuzz::InitializeReplayTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  qorfuzz::WriteSimulatorFile(file);

  const auto webManager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  if (!webManager) Fail("no web manager");
  QORHvkWebResource request;
  if (FAILED(request.Initialize(QORUnicodeString(qorwire::VersionGraphRequestPath()), kBody, QOROmxOHMap(), true)))
    Fail("request not made");
  QORHvkWebResponse response;
  const HRESULT hr = webManager->ExecuteRequest(request, response);

  // A file just within the limit is read.
  qorwire::SimulatorValues read;
  const bool readAll = qorwire::ReadSimulatorFile(qorfuzz::SimulatorFilePath().c_str(), size, read).status ==
                       qorwire::SimulatorReadStatus::kRead;
  const std::optional<SimulatorModel::Values> values = SimulatorModel().Read(file);
  if (readAll != values.has_value()) Fail("the reader's refusal differs from the file's rules");
  for (std::size_t k = 0; values && k < values->size(); ++k) {
    if (read.values[k].Str() != (*values)[k]) Fail("a value read differs from the file's rules");
  }

  const std::optional<Exchange> expected = SimulatorModel().Answer(file, kBody);
  if (hr != (expected ? S_OK : E_FAIL)) Fail("replay result differs from the file's rules");
  if (response.IsInitialized() != expected.has_value()) Fail("a failed replay touched the response");
  if (!expected) return 0;
  QORUnicodeString code, status, content;
  if (FAILED(response.GetData(code, status, content))) Fail("response unreadable");
  if (code.Str() != expected->code || status.Str() != expected->status || content.Str() != expected->content)
    Fail("replayed answer differs from the file's rules");
  return 0;
}

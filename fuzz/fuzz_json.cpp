// QOROmxJson::parse into QOROmxAny, then every access on the result: members (named after
// the quoted texts of the input), elements in and out of range, every text conversion,
// and copies that outlive the root. Compact text must read back as itself, and the
// padded and unpadded parses must agree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "QOROmxUTF8String.h"

using qorfuzz::Fail;

namespace {

constexpr int kMaxDepth = 24;
constexpr int kMaxVisits = 2048;
constexpr int kMaxElements = 32;
constexpr std::size_t kMaxKeys = 12;
constexpr std::size_t kMaxKept = 64;

// The texts between double quotes: the likely member names, plus one that never is.
std::vector<std::string> CandidateKeys(std::string_view text) {
  std::vector<std::string> keys{""};
  for (std::size_t open = text.find('"'); open != std::string_view::npos && keys.size() < kMaxKeys;) {
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) break;
    keys.emplace_back(text.substr(open + 1, close - open - 1));
    open = text.find('"', close + 1);
  }
  return keys;
}

// What the text of a value must read back as, by kind.
void CheckText(const QOROmxAny& value) {
  const std::string text = value.ToText();
  std::string appended = "<";
  value.AppendText(appended);
  if (appended != "<" + text) Fail("AppendText differs from ToText");
  if (static_cast<QORUnicodeString>(value).Str() != text) Fail("conversion differs from ToText");

  std::string_view view;
  const bool isString = value.GetStringView(view);
  using Kind = QOROmxAny::Kind;
  const Kind kind = value.GetKind();
  if (isString != (kind == Kind::StringValue || kind == Kind::String)) Fail("string view of a non-string");
  if (isString && view != text) Fail("string view differs from its text");
  if ((kind == Kind::Null || kind == Kind::Unset) && !text.empty()) Fail("null has text");
  if (kind == Kind::Bool && text != "true" && text != "false") Fail("bool text");
  if (kind != Kind::Array && kind != Kind::Object && kind != Kind::Number) return;
  QOROmxAny again;
  if (FAILED(QOROmxJson::parse(text, again))) Fail("compact text does not parse");
  if (again.GetKind() != kind || again.ToText() != text) Fail("compact text does not read back as itself");
}

class Walk {
 public:
  explicit Walk(std::vector<std::string> keys) : m_keys(std::move(keys)) {}

  void Visit(const QOROmxAny& value, int depth) {
    if (++m_visits > kMaxVisits || depth > kMaxDepth) return;
    CheckText(value);
    VisitElements(value, depth);
    VisitMembers(value, depth);
    if (m_kept.size() < kMaxKept) m_kept.push_back(value);
  }

  // The values kept must still be whole once the root and its copies are gone.
  void RevisitKept() const {
    for (const QOROmxAny& value : m_kept) {
      CheckText(value);
      (void)value[1].ToText();
      QOROmxAny member;
      (void)value.MapGetValue(m_keys.back(), member);
      (void)member.ToText();
    }
  }

 private:
  void VisitElements(const QOROmxAny& value, int depth) {
    const int size = value.Size();
    if (size < 0 || (size > 0 && value.GetKind() != QOROmxAny::Kind::Array)) Fail("size of a non-array");
    for (const int outside : {-1, 0, size + 1}) {
      if (!value[outside].IsUnset()) Fail("an element out of range is set");
    }
    for (int i = 1; i <= std::min(size, kMaxElements); ++i) Visit(value[i], depth + 1);
    // Large arrays switch to a table of positions: look at the far end as well.
    if (size > kMaxElements) Visit(value[size], depth + 1);
  }

  void VisitMembers(const QOROmxAny& value, int depth) {
    for (const std::string& key : m_keys) {
      QOROmxAny member;
      const HRESULT hr = value.MapGetValue(key, member);
      if (SUCCEEDED(hr) == member.IsUnset()) Fail("member result and value disagree");
      if (SUCCEEDED(hr) && value.GetKind() != QOROmxAny::Kind::Object) Fail("member of a non-object");
      // The out-value may be the value asked.
      QOROmxAny self = value;
      (void)self.MapGetValue(key, self);
      if (self.ToText() != member.ToText()) Fail("member read into itself differs");
      if (SUCCEEDED(hr)) Visit(member, depth + 1);
    }
  }

  const std::vector<std::string> m_keys;
  std::vector<QOROmxAny> m_kept;
  int m_visits = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  QOROmxAny plain;
  const HRESULT plainHr = QOROmxJson::parse(text, plain);
  QOROmxAny root;
  const HRESULT paddedHr = QOROmxJson::parse(QOROmxUTF8String(QORUnicodeString(text)), root);
  if (FAILED(plainHr) != FAILED(paddedHr)) Fail("padded and unpadded parses disagree");
  if (FAILED(paddedHr)) {
    if (!root.IsUnset() || !plain.IsUnset()) Fail("a failed parse left a value");
    return 0;
  }
  if (plain.ToText() != root.ToText()) Fail("padded and unpadded values differ");

  Walk walk(CandidateKeys(text));
  walk.Visit(root, 0);
  root = QOROmxAny();
  plain = QOROmxAny();
  walk.RevisitKept();
  return 0;
}

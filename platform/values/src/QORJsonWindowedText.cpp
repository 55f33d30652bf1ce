// The index of a windowed text, made by one scan, and the windows' documents.
#include "QORJsonWindowedText.h"

#include <atomic>
#include <cstring>
#include <new>
#include <optional>

#include "QORJsonScan.h"
#include "QORNoThrow.h"

namespace dom = simdjson::dom;

namespace qor::json {

namespace {

// Texts up to this size are one document, as a thread's parser and spare document serve them
// quickest; larger ones are cut into windows of about kDefaultWindowLimit, small enough that a
// window's document stays in the processor's caches while it is made and read.
constexpr std::size_t kDefaultWholeTextLimit = std::size_t{8} << 20;
constexpr std::size_t kDefaultWindowLimit = std::size_t{64} << 10;
// simdjson reads no text of more bytes.
constexpr std::size_t kLargestText = 0xFFFFFFFF;

std::atomic<std::size_t> g_wholeTextLimit{kDefaultWholeTextLimit};
std::atomic<std::size_t> g_windowLimit{kDefaultWindowLimit};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool AllSpace(std::string_view bytes) {
  for (const char c : bytes) {
    if (!IsSpace(c)) return false;
  }
  return true;
}

struct WrapText {
  std::string_view open, close;
};

WrapText WrapFor(WindowedText::Wrap wrap) {
  switch (wrap) {
    case WindowedText::Wrap::RootElements:
      return {"[", "]"};
    case WindowedText::Wrap::MemberElements:
      return {"[[", "]]"};
    case WindowedText::Wrap::Members:
      return {"{", "}"};
    case WindowedText::Wrap::MemberKey:
      return {"{", "]}"};
  }
  return {"[", "]"};
}

// Windows up to this size are copied into a buffer that the thread keeps.
constexpr std::size_t kKeptBufferLimit = std::size_t{1} << 20;

// Parses `bytes` wrapped in `wrap` from a padded copy: the thread's buffer when it is small
// enough to keep, else one of its own.
HRESULT ParseWrapped(std::string_view bytes, WindowedText::Wrap wrap, std::shared_ptr<const Document>& out) {
  const WrapText text = WrapFor(wrap);
  const std::size_t size = text.open.size() + bytes.size() + text.close.size();
  thread_local std::string kept;
  std::string own;
  std::string& buffer = size <= kKeptBufferLimit ? kept : own;
  buffer.reserve(size + simdjson::SIMDJSON_PADDING);
  buffer.assign(text.open);
  buffer.append(bytes);
  buffer.append(text.close);
  return Document::Parse(buffer, buffer.capacity() - buffer.size() >= simdjson::SIMDJSON_PADDING, out);
}

}  // namespace

std::size_t WholeTextLimit() noexcept { return g_wholeTextLimit.load(std::memory_order_relaxed); }

std::size_t WindowLimit() noexcept { return g_windowLimit.load(std::memory_order_relaxed); }

void SetWindowLimit(std::size_t bytes) noexcept {
  g_wholeTextLimit.store(bytes == 0 ? kDefaultWholeTextLimit : bytes, std::memory_order_relaxed);
  g_windowLimit.store(bytes == 0 ? kDefaultWindowLimit : bytes, std::memory_order_relaxed);
}

// Validates each window as the scan cuts it, while its bytes are still in the caches; the
// first failure stops the scan.
struct Validation {
  void Check(const WindowedText::Window& window, WindowedText::Wrap wrap, std::size_t index) {
    if (SUCCEEDED(hr)) hr = text.ValidateWindow(window, wrap, index, doc);
  }
  WindowedText& text;
  std::shared_ptr<const Document> doc;
  HRESULT hr = S_OK;
};

// Cuts a run of items (elements, or members) separated by commas into windows of whole
// items, each about the limit long; an item longer than the limit is a window of its own.
class Cutter {
 public:
  Cutter(std::size_t open, std::size_t limit, WindowedText::Wrap wrap, Validation& validation)
      : m_start(open + 1), m_last(open), m_limit(limit), m_wrap(wrap), m_validation(&validation) {}

  // An item ended at `at`, a comma or the closing bracket.
  void ItemEnd(std::size_t at) {
    if (at - m_start > m_limit && m_count > 0) {
      Emit(m_last);
      m_start = m_last + 1;
    }
    ++m_count;
    m_last = at;
  }
  // The last item ended at `at`, the closing bracket.
  void Finish(std::size_t at) {
    ItemEnd(at);
    Emit(at);
  }
  // Ends the current window at the last separator, when it holds an item.
  void CloseBeforeLast() {
    if (m_count > 0) Emit(m_last);
  }
  // The next window starts after `at`.
  void RestartAfter(std::size_t at) {
    m_start = at + 1;
    m_last = at;
    m_count = 0;
  }
  // Adds a window that is none of this cutter's, wrapped as `wrap`.
  void Insert(const WindowedText::Window& window, WindowedText::Wrap wrap) {
    m_windows.push_back(window);
    m_validation->Check(m_windows.back(), wrap, m_windows.size() - 1);
  }

  std::size_t LastSeparator() const { return m_last; }
  std::vector<WindowedText::Window>& Windows() { return m_windows; }
  std::size_t Total() const { return m_total; }

 private:
  void Emit(std::size_t end) {
    m_windows.push_back({m_start, end, m_count, m_total});
    m_total += m_count;
    m_count = 0;
    m_validation->Check(m_windows.back(), m_wrap, m_windows.size() - 1);
  }

  std::size_t m_start, m_last;
  std::size_t m_count = 0, m_total = 0;
  std::size_t m_limit;
  WindowedText::Wrap m_wrap;
  Validation* m_validation;
  std::vector<WindowedText::Window> m_windows;
};

// Builds a windowed text's index from the marks of one scan. Every byte of the root's
// content lies in a window but the separators between windows and the whitespace after a
// cut member's array, which this checks.
class Indexer {
 public:
  Indexer(WindowedText& out, std::size_t rootOpen, std::size_t limit)
      : m_out(out), m_text(out.m_text.View()), m_limit(limit), m_rootOpen(rootOpen),
        m_rootIsArray(m_text[rootOpen] == '['), m_validation{out, {}, S_OK},
        m_items(rootOpen, limit, m_rootIsArray ? WindowedText::Wrap::RootElements : WindowedText::Wrap::Members,
                m_validation) {}

  // The first failure of a window's validation, else S_OK.
  HRESULT Validated() const { return m_validation.hr; }

  bool Mark(std::size_t at, char c) {
    // Below the root's members and elements only the depth counts; most marks are there.
    if (m_depth > 2) {
      if (c == '[' || c == '{') {
        ++m_depth;
      } else if (c != ',') {
        --m_depth;
      }
      return true;
    }
    if (m_closed || FAILED(m_validation.hr)) return false;
    if (m_afterCut != kNone) {
      if (c == '[' || c == '{' || !AllSpace(Between(m_afterCut, at))) return false;
      m_afterCut = kNone;
    }
    if (c == '[' || c == '{') return Open(at, c);
    if (c == ',') return Comma(at);
    return Close(at, c);
  }

  // After the scan: the root closed, with nothing but whitespace behind it.
  bool Done() const { return m_closed && AllSpace(m_text.substr(m_closeAt + 1)); }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  std::string_view Between(std::size_t after, std::size_t before) const {
    return m_text.substr(after + 1, before - after - 1);
  }

  bool Open(std::size_t at, char c) {
    ++m_depth;
    if (m_depth == 2 && !m_rootIsArray && c == '[') {
      m_member.emplace(at, m_limit, WindowedText::Wrap::MemberElements, m_validation);
      m_memberOpen = at;
    }
    return true;
  }

  bool Comma(std::size_t at) {
    if (m_depth == 1) {
      ++m_separators;
      ItemEnd(at);
    } else if (m_depth == 2 && m_member) {
      ++m_memberSeparators;
      m_member->ItemEnd(at);
    }
    return true;
  }

  bool Close(std::size_t at, char c) {
    if (m_depth <= 0) return false;
    --m_depth;
    if (m_depth == 1 && m_member) return CloseMemberArray(at, c);
    if (m_depth > 0) return true;
    if (m_rootIsArray != (c == ']')) return false;
    m_closed = true;
    m_closeAt = at;
    if (m_separators > 0 || m_cutMember != kNone || !AllSpace(Between(m_rootOpen, at))) ItemEnd(at, true);
    Store();
    return true;
  }

  // An item of the root ended at `at`, a separator or the root's closing bracket.
  void ItemEnd(std::size_t at, bool last = false) {
    if (m_cutMember == kNone) {
      if (last) {
        m_items.Finish(at);
      } else {
        m_items.ItemEnd(at);
      }
      return;
    }
    // The member's key, array and the whitespace after it have their own windows.
    m_items.RestartAfter(at);
    m_cutMember = kNone;
  }

  bool CloseMemberArray(std::size_t at, char c) {
    Cutter member = std::move(*m_member);
    m_member.reset();
    const std::size_t separators = m_memberSeparators;
    m_memberSeparators = 0;
    if (at - m_memberOpen <= m_limit) return true;
    if (c != ']' || m_cutMember != kNone) return false;
    WindowedText::Array array;
    array.wrap = WindowedText::Wrap::MemberElements;
    if (separators > 0 || !AllSpace(Between(m_memberOpen, at))) {
      member.Finish(at);
      array.windows = std::move(member.Windows());
      array.size = member.Total();
    }
    m_cutMember = m_out.m_arrays.size();
    m_out.m_arrays.push_back(std::move(array));
    // The members before it form windows of their own; its key's window ends with the '['.
    m_items.CloseBeforeLast();
    m_keyWindows.push_back(m_items.Windows().size());
    m_items.Insert({m_items.LastSeparator() + 1, m_memberOpen + 1, 1, m_cutMember}, WindowedText::Wrap::MemberKey);
    m_afterCut = at;
    return true;
  }

  void Store() {
    if (m_rootIsArray) {
      WindowedText::Array array;
      array.windows = std::move(m_items.Windows());
      array.size = m_items.Total();
      m_out.m_arrays.insert(m_out.m_arrays.begin(), std::move(array));
      m_out.m_rootIsArray = true;
      return;
    }
    m_out.m_runs = std::move(m_items.Windows());
    m_out.m_runIsKey.assign(m_out.m_runs.size(), false);
    for (const std::size_t key : m_keyWindows) m_out.m_runIsKey[key] = true;
  }

  WindowedText& m_out;
  const std::string_view m_text;
  const std::size_t m_limit;
  const std::size_t m_rootOpen;
  const bool m_rootIsArray;
  Validation m_validation;
  int64_t m_depth = 0;
  bool m_closed = false;
  std::size_t m_closeAt = 0;
  std::size_t m_separators = 0, m_memberSeparators = 0;
  Cutter m_items;
  std::optional<Cutter> m_member;
  std::size_t m_memberOpen = 0;
  // The array of the member being read, when it was cut; the end of that array.
  std::size_t m_cutMember = kNone, m_afterCut = kNone;
  std::vector<std::size_t> m_keyWindows;
};

HRESULT WindowedText::Parse(QORUnicodeString&& text, std::shared_ptr<const WindowedText>& out) noexcept {
  out.reset();
  return QORNoThrow([&]() -> HRESULT {
    const std::string_view bytes = text.View();
    std::size_t root = 0;
    while (root < bytes.size() && IsSpace(bytes[root])) ++root;
    // Anything but an array or object at the root, or a text simdjson refuses for its size,
    // is read whole, as it always was.
    if (root == bytes.size() || (bytes[root] != '[' && bytes[root] != '{') || bytes.size() > kLargestText) {
      return S_FALSE;
    }
    auto windowed = std::make_shared<WindowedText>();
    windowed->m_text = std::move(text);
    Indexer indexer(*windowed, root, WindowLimit());
    const std::string_view content = windowed->m_text.View().substr(root);
    const bool scanned = ScanMarks(content, [&](std::size_t at, char c) { return indexer.Mark(root + at, c); });
    if (FAILED(indexer.Validated())) return indexer.Validated();
    if (!scanned || !indexer.Done()) return E_FAIL;
    out = std::move(windowed);
    return S_OK;
  });
}

HRESULT WindowedText::ParseWindow(const Window& window, Wrap wrap, std::shared_ptr<const Document>& out) const {
  return ParseWrapped(Bytes(window), wrap, out);
}

HRESULT WindowedText::ParseInPlace(const Window& window, Wrap wrap, std::shared_ptr<const Document>& out) {
  // The separators around a window stand in for its wrap's brackets while it is parsed: the
  // bytes they cover belong to no other window being read, and are put back after.
  const WrapText text = WrapFor(wrap);
  const std::size_t begin = window.begin - text.open.size();
  const std::size_t end = window.end + text.close.size();
  if (end + simdjson::SIMDJSON_PADDING > m_text.Capacity()) return ParseWindow(window, wrap, out);
  char* const bytes = const_cast<char*>(m_text.ConvertToChar());
  char opened[2], closed[2];
  std::memcpy(opened, bytes + begin, text.open.size());
  std::memcpy(closed, bytes + window.end, text.close.size());
  std::memcpy(bytes + begin, text.open.data(), text.open.size());
  std::memcpy(bytes + window.end, text.close.data(), text.close.size());
  const HRESULT hr = Document::Parse(std::string_view(bytes + begin, end - begin), true, out);
  std::memcpy(bytes + begin, opened, text.open.size());
  std::memcpy(bytes + window.end, closed, text.close.size());
  return hr;
}

bool WindowedText::WindowArray(const Document& doc, Wrap wrap, dom::element& element,
                               dom::array& out) noexcept {
  element = doc.Root();
  if (wrap == Wrap::MemberElements && element.at(0).get(element)) return false;
  return !element.get_array().get(out);
}

HRESULT WindowedText::ValidateWindow(const Window& window, Wrap wrap, std::size_t index,
                                     std::shared_ptr<const Document>& doc) {
  const HRESULT hr = ParseInPlace(window, wrap, doc);
  if (FAILED(hr)) return hr;
  if (wrap == Wrap::RootElements || wrap == Wrap::MemberElements) {
    dom::element element;
    dom::array elements;
    // A window that parses with fewer elements had an empty one: "[1,]" read as "[1]".
    const bool counted = WindowArray(*doc, wrap, element, elements) && doc->ArraySize(elements, element) == window.count;
    return counted ? S_OK : E_FAIL;
  }
  dom::object members;
  if (doc->Root().get_object().get(members)) return E_FAIL;
  std::size_t position = 0;
  for (const dom::key_value_pair member : members) {
    m_members.push_back({std::string(member.key), index, position++, wrap == Wrap::MemberKey ? window.first : kNoArray});
  }
  return position == window.count ? S_OK : E_FAIL;
}

HRESULT WindowedText::WindowDocument(std::size_t array, std::size_t window,
                                     std::shared_ptr<const Document>& out) const noexcept {
  return QORNoThrow([&]() -> HRESULT {
    {
      std::lock_guard lock(m_mutex);
      if (m_kept && m_keptArray == array && m_keptWindow == window) {
        out = m_kept;
        return S_OK;
      }
    }
    std::shared_ptr<const Document> doc;
    const HRESULT hr = ParseWindow(WindowOf(array, window), WrapOf(array, window), doc);
    if (FAILED(hr)) return hr;
    std::shared_ptr<const Document> previous;
    {
      std::lock_guard lock(m_mutex);
      previous = std::move(m_kept);
      m_kept = doc;
      m_keptArray = array;
      m_keptWindow = window;
    }
    out = std::move(doc);
    return S_OK;
  });
}

void WindowedText::AppendWindow(std::size_t array, std::size_t window, std::string& out) const {
  std::shared_ptr<const Document> doc;
  // Every window parsed once already; only memory can fail it now.
  if (FAILED(WindowDocument(array, window, doc))) throw std::bad_alloc();
  const std::string text = simdjson::minify(doc->Root());
  const WrapText wrap = WrapFor(WrapOf(array, window));
  const std::size_t open = wrap.open.size();
  const std::size_t close = wrap.close.size();
  if (array == kRuns && m_runIsKey[window]) {
    // `{"key":[]}`: the key and its colon, then the cut array.
    out.append(text, open, text.size() - open - close - 1);
    AppendText(m_runs[window].first, out);
    return;
  }
  out.append(text, open, text.size() - open - close);
}

void WindowedText::AppendText(std::size_t array, std::string& out) const {
  if (array == kNoArray && m_rootIsArray) array = 0;
  const bool members = array == kNoArray;
  const std::size_t windows = members ? m_runs.size() : m_arrays[array].windows.size();
  out += members ? '{' : '[';
  for (std::size_t window = 0; window < windows; ++window) {
    if (window > 0) out += ',';
    AppendWindow(members ? kRuns : array, window, out);
  }
  out += members ? '}' : ']';
}

}  // namespace qor::json

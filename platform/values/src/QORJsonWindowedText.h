// qor::json::WindowedText: a large JSON text kept as it came, with an index of its root's
// parts, parsed a window at a time.
//
// One scan over the text cuts the root's elements (a root array) or members (a root object)
// into windows of about the window limit; the elements of a member whose value is a large
// array are cut the same way. Parse validates every window once with the DOM parser as the
// scan cuts it, each wrapped in brackets that stand for its enclosing containers, so every
// verdict falls as on the whole text, and checks the bytes between windows itself. Afterwards a window is parsed
// again into a document of its own when a value reads into it; the last one is kept. A
// windowed text may be read from many threads at once: the kept window is under a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "QORJsonDocument.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

namespace qor::json {

// Texts of more bytes than WholeTextLimit are cut into windows of about WindowLimit bytes.
std::size_t WholeTextLimit() noexcept;
std::size_t WindowLimit() noexcept;
// Sets both limits to `bytes`, or back to their defaults for 0; for the test seam.
void SetWindowLimit(std::size_t bytes) noexcept;

class WindowedText {
 public:
  // How a window is wrapped to stand where it lies.
  enum class Wrap : uint8_t { RootElements, MemberElements, Members, MemberKey };
  // A window: the bytes [begin, end) of the text, and how many elements or members it holds.
  struct Window {
    std::size_t begin = 0, end = 0, count = 0;
    // The index of its first element within its array.
    std::size_t first = 0;
  };
  // An array whose elements are cut into windows: the root array, or a root member's.
  struct Array {
    std::vector<Window> windows;
    std::size_t size = 0;
    Wrap wrap = Wrap::RootElements;
  };
  // A member of the root object: in window `window` of m_runs at `position`, or, when
  // `array` is not kNoArray, the value is m_arrays[array].
  struct Member {
    std::string key;
    std::size_t window = 0, position = 0, array = kNoArray;
  };
  static constexpr std::size_t kNoArray = ~std::size_t{0};
  // The array index that stands for the windows of the root object's other members.
  static constexpr std::size_t kRuns = ~std::size_t{0} - 1;

  // Indexes and validates `text`. S_FALSE, and `out` empty, when the text is no array or
  // object at its root (the whole text is then one window); negative when it is not JSON.
  [[nodiscard]] static HRESULT Parse(QORUnicodeString&& text,
                                     std::shared_ptr<const WindowedText>& out) noexcept;

  bool RootIsArray() const { return m_rootIsArray; }
  const Array& ArrayAt(std::size_t array) const { return m_arrays[array]; }
  const std::vector<Member>& Members() const { return m_members; }

  // The document of window `window` of array `array` (or of kRuns), the last one kept.
  [[nodiscard]] HRESULT WindowDocument(std::size_t array, std::size_t window,
                                       std::shared_ptr<const Document>& out) const noexcept;
  // The array of a window's elements, and its element.
  static bool WindowArray(const Document& doc, Wrap wrap, simdjson::dom::element& element,
                          simdjson::dom::array& out) noexcept;
  // Appends the compact JSON of the root (array == kNoArray) or of array `array`.
  void AppendText(std::size_t array, std::string& out) const;

 private:
  friend class Indexer;
  std::string_view Bytes(const Window& window) const {
    return m_text.View().substr(window.begin, window.end - window.begin);
  }
  const Window& WindowOf(std::size_t array, std::size_t window) const {
    return array == kRuns ? m_runs[window] : m_arrays[array].windows[window];
  }
  Wrap WrapOf(std::size_t array, std::size_t window) const {
    if (array != kRuns) return m_arrays[array].wrap;
    return m_runIsKey[window] ? Wrap::MemberKey : Wrap::Members;
  }
  friend struct Validation;
  // Validates a window as the scan cuts it, parsing into `doc`; the members of a window of
  // the root object's, its `index`-th, are kept.
  [[nodiscard]] HRESULT ValidateWindow(const Window& window, Wrap wrap, std::size_t index,
                                       std::shared_ptr<const Document>& doc);
  // Parses a window where it lies in the text, which no one reads yet.
  [[nodiscard]] HRESULT ParseInPlace(const Window& window, Wrap wrap, std::shared_ptr<const Document>& out);
  [[nodiscard]] HRESULT ParseWindow(const Window& window, Wrap wrap,
                                    std::shared_ptr<const Document>& out) const;
  // The compact JSON of a window's content, without the brackets of its wrap.
  void AppendWindow(std::size_t array, std::size_t window, std::string& out) const;

  QORUnicodeString m_text;
  bool m_rootIsArray = false;
  std::vector<Array> m_arrays;
  // The root object's windows of members whose values are not cut, and of the keys of those
  // that are (Wrap::MemberKey, count 1, first = the member's array).
  std::vector<Window> m_runs;
  std::vector<bool> m_runIsKey;
  std::vector<Member> m_members;

  mutable std::mutex m_mutex;
  mutable std::size_t m_keptArray = kNoArray, m_keptWindow = 0;
  mutable std::shared_ptr<const Document> m_kept;
};

}  // namespace qor::json

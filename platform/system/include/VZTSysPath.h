/// \class VZTSysPath
/// VZTSysPath: a file-system path. An operation that runs out of memory answers E_OUTOFMEMORY
/// and leaves the path as it was.
#pragma once

#include "QORPlatformExport.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

class QOR_PLATFORM_API VZTSysPath {
 public:
  /// The path `text`.
  explicit VZTSysPath(const QORUnicodeString& text) : m_path(text) {}

  /// Adds a component with the separator. E_FAIL on an empty path (so that nothing is
  /// read from the working directory by accident) or an empty component.
  [[nodiscard]] HRESULT Append(const QORUnicodeString& component);
  /// Adds an extension given with its dot, such as ".txt". E_FAIL on an empty path or an
  /// extension that does not start with a dot.
  [[nodiscard]] HRESULT AddExtension(const QORUnicodeString& extension);
  /// The path text; `result` is E_FAIL for an empty path, E_OUTOFMEMORY (and the text empty)
  /// when memory runs out, else 0.
  QORUnicodeString ToString(HRESULT& result) const;

 private:
  QORUnicodeString m_path;
};

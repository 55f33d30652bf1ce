// VZTSysPath: paths are joined with "/"; an empty path is refused everywhere, so that a
// missing setting never turns into a file of the working directory.
#include "VZTSysPath.h"

#include "QORNoThrow.h"

HRESULT VZTSysPath::Append(const QORUnicodeString& component) {
  if (m_path.IsEmpty() || component.IsEmpty()) return E_FAIL;
  return QORNoThrow([&] {
    // Room for both pieces first, so that the path changes whole or not at all.
    m_path.Reserve(m_path.GetLengthInByte() + 1 + component.GetLengthInByte());
    if (m_path.View().back() != '/') m_path += "/";
    m_path += component;
    return S_OK;
  });
}

HRESULT VZTSysPath::AddExtension(const QORUnicodeString& extension) {
  if (m_path.IsEmpty() || extension.View().substr(0, 1) != ".") return E_FAIL;
  return QORNoThrow([&] {
    m_path += extension;
    return S_OK;
  });
}

QORUnicodeString VZTSysPath::ToString(HRESULT& result) const {
  QORUnicodeString text;
  result = QORNoThrow([&] {
    text = m_path;
    return m_path.IsEmpty() ? E_FAIL : S_OK;
  });
  return text;
}

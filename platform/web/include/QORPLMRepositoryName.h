/// \class QORPLMRepositoryName
/// QORPLMRepositoryName: the name of a PLM repository, such as "PLM1".
#pragma once

#include "QORUnicodeString.h"

class QORPLMRepositoryName {
 public:
  /// The repository `name`.
  explicit QORPLMRepositoryName(const char* name) : m_name(name) {}
  /// The name.
  const QORUnicodeString& Name() const { return m_name; }

 private:
  QORUnicodeString m_name;
};

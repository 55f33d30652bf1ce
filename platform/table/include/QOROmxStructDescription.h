/// \class QOROmxStructDescription
/// QOROmxStructDescription: the columns of a row, in order, with their kinds.
///
/// A finished description is immutable and counted; QOROmxStructDescriptionBuilder makes it.
#pragma once

#include <utility>
#include <vector>

#include "QORBaseUnknown.h"
#include "QOROmxKeyString.h"
#include "QORPlatformExport.h"

enum QOROmxCollectionType { QOROmxCollectionType_None = 0 };
enum QOROmxKind { QOROmxKind_String = 4 };

/// A finished row description: its columns, in order. Immutable and counted.
class QOR_PLATFORM_API QOROmxStructDescription : public QORBaseUnknown {
 public:
  struct Attribute {
    QOROmxKeyString key;
    int collectionType;
    int kind;
  };
  explicit QOROmxStructDescription(std::vector<Attribute> attributes)
      : m_attributes(std::move(attributes)) {}
  const std::vector<Attribute>& Attributes() const { return m_attributes; }
  /// Position of column `key`, or -1.
  int IndexOf(const QOROmxKeyString& key) const;

 private:
  std::vector<Attribute> m_attributes;
};

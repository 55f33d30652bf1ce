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
  /// One column: its key and the kind of its values.
  struct Attribute {
    /// The column's key.
    QOROmxKeyString key;
    /// A QOROmxCollectionType: one value or a collection.
    int collectionType;
    /// A QOROmxKind: the kind of its values.
    int kind;
  };
  /// A description of rows with the columns `attributes`, in that order.
  explicit QOROmxStructDescription(std::vector<Attribute> attributes)
      : m_attributes(std::move(attributes)) {}
  /// The columns, in order.
  const std::vector<Attribute>& Attributes() const { return m_attributes; }
  /// Position of column `key`, or -1.
  int IndexOf(const QOROmxKeyString& key) const;

 private:
  std::vector<Attribute> m_attributes;
};

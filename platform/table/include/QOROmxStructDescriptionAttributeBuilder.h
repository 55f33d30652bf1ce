/// \class QOROmxStructDescriptionAttributeBuilder
/// QOROmxStructDescriptionAttributeBuilder: one column for a description builder.
#pragma once

#include "QOROmxKeyString.h"
#include "QOROmxStructDescription.h"

// Holds one column's key, collection type and kind, unchecked, until a description builder reads
// them.
class QOROmxStructDescriptionAttributeBuilder {
 public:
  /// An attribute `key` of the collection type and kind given.
  QOROmxStructDescriptionAttributeBuilder(const QOROmxKeyString& key, int collectionType, int kind)
      : m_attribute{key, collectionType, kind} {}
  /// The attribute built.
  const QOROmxStructDescription::Attribute& Attribute() const { return m_attribute; }

 private:
  QOROmxStructDescription::Attribute m_attribute;
};

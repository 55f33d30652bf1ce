/// \class QOROmxStructDescriptionAttributeBuilder
/// QOROmxStructDescriptionAttributeBuilder: one column for a description builder.
#pragma once

#include "QOROmxKeyString.h"
#include "QOROmxStructDescription.h"

class QOROmxStructDescriptionAttributeBuilder {
 public:
  QOROmxStructDescriptionAttributeBuilder(const QOROmxKeyString& key, int collectionType, int kind)
      : m_attribute{key, collectionType, kind} {}
  const QOROmxStructDescription::Attribute& Attribute() const { return m_attribute; }

 private:
  QOROmxStructDescription::Attribute m_attribute;
};

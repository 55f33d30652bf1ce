/// \class QOROmxStructDescriptionBuilder
/// QOROmxStructDescriptionBuilder: gathers columns and makes a QOROmxStructDescription.
#pragma once

#include <vector>

#include "QOROmxKeyString.h"
#include "QOROmxSR.h"
#include "QOROmxStructDescription.h"
#include "QOROmxStructDescriptionAttributeBuilder.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QOR_PLATFORM_API QOROmxStructDescriptionBuilder {
 public:
  /// A description named `name` in `nameSpace`.
  QOROmxStructDescriptionBuilder(const QOROmxKeyString& name, const QOROmxKeyString& nameSpace,
                                 const QOROmxStructDescription* parent = nullptr);
  /// E_INVALIDARG for an empty or repeated key.
  [[nodiscard]] HRESULT AddAttribute(const QOROmxStructDescriptionAttributeBuilder& attribute);
  /// The description with the parent's columns first; empty when allocation fails.
  QOROmxSR<QOROmxStructDescription> BuildDescription() const;

 private:
  QOROmxKeyString m_name;
  QOROmxKeyString m_nameSpace;
  std::vector<QOROmxStructDescription::Attribute> m_attributes;
};

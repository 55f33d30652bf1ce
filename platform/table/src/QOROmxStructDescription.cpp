/*
 * Gathers attributes in a builder, a parent's first, refuses empty or repeated keys as they are
 * added, and makes a description whose attributes are found by key with a linear search.
 */
#include <new>

#include "QOROmxStructDescription.h"

#include "QOROmxKeyString.h"
#include "QORNoThrow.h"
#include "QOROmxSR.h"
#include "QOROmxStructDescriptionAttributeBuilder.h"
#include "QOROmxStructDescriptionBuilder.h"

// The flat table uses this position as its key column number, so it must follow the order of
// Attributes().
int QOROmxStructDescription::IndexOf(const QOROmxKeyString& key) const {
  for (std::size_t i = 0; i < m_attributes.size(); ++i) {
    if (m_attributes[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

QOROmxStructDescriptionBuilder::QOROmxStructDescriptionBuilder(
    const QOROmxKeyString& name, const QOROmxKeyString& nameSpace,
    const QOROmxStructDescription* parent)
    : m_name(name), m_nameSpace(nameSpace) {
  // Inherited attributes come first: after two of them, the first one added here gets index 2.
  if (parent) m_attributes = parent->Attributes();
}

HRESULT QOROmxStructDescriptionBuilder::AddAttribute(
    const QOROmxStructDescriptionAttributeBuilder& attribute) {
  const QOROmxStructDescription::Attribute& added = attribute.Attribute();
  if (added.key.IsEmpty()) return E_INVALIDARG;
  // Inherited keys are in this list too, so an attribute cannot redefine one of the parent's.
  for (const QOROmxStructDescription::Attribute& known : m_attributes) {
    if (known.key == added.key) return E_INVALIDARG;
  }
  return QORNoThrow([&] {
    m_attributes.push_back(added);
    return S_OK;
  });
}

QOROmxSR<QOROmxStructDescription> QOROmxStructDescriptionBuilder::BuildDescription() const {
  using Made = QOROmxSR<QOROmxStructDescription>;
  // An exception while building becomes an empty reference, so callers must test the result.
  return QORNoThrow(Made(), Made(), [this] {
    // The component allocator answers null instead of throwing.
    return Made(new QOROmxStructDescription(m_attributes));
  });
}

/*
 * Keeps interface registrations in a vector and creation callbacks in a map, with one mutex
 * guarding both. Lookups by interface scan from the oldest entry and return a copy, which stays
 * usable when a later Add reallocates the vector.
 */
#include "QORDictionary.h"

#include "QORNoDestructor.h"

namespace qor::internal {

namespace {

// IsAKindOf climbs the parent chain, so an entry registered for a derived interface also answers
// for its base.
bool Implements(const QORDictionaryEntry& entry, const IID& iid) {
  return entry.interfaceMeta->IsAKindOf(iid) != 0;
}

}  // namespace

QORDictionary& QORDictionary::Instance() {
  static QORNoDestructor<QORDictionary> dictionary;
  return dictionary.get();
}

void QORDictionary::Add(const QORDictionaryEntry& entry) {
  std::lock_guard lock(m_mutex);
  m_entries.push_back(entry);
}

void QORDictionary::AddCreation(std::string className, QORCreationFunction create) {
  std::lock_guard lock(m_mutex);
  m_creations.insert_or_assign(std::move(className), create);
}

std::optional<QORDictionaryEntry> QORDictionary::FindImplementation(std::string_view className,
                                                                    const IID& iid) const {
  std::lock_guard lock(m_mutex);
  for (const QORDictionaryEntry& entry : m_entries) {
    // The class name must match exactly: entries of a parent class are not tried for a derived
    // one.
    if (entry.implementation->GetTypeName() == className && Implements(entry, iid)) return entry;
  }
  return std::nullopt;
}

std::optional<QORDictionaryEntry> QORDictionary::FindFirstImplementation(const IID& iid) const {
  std::lock_guard lock(m_mutex);
  for (const QORDictionaryEntry& entry : m_entries) {
    if (Implements(entry, iid)) return entry;
  }
  return std::nullopt;
}

QORCreationFunction QORDictionary::FindCreation(const std::string& className) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_creations.find(className);
  return found == m_creations.end() ? nullptr : found->second;
}

}  // namespace qor::internal

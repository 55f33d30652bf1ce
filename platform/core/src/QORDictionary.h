// The dictionary of implementations: which class implements which interface, the function
// that turns an instance into that interface, and the callback that makes an instance.
//
// Process-wide and safe from any thread. Lookups answer copies, so no lock is held while
// a caller runs a module's callbacks.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QORComponentFunctions.h"
#include "QORMetaClass.h"

namespace qor::internal {

struct QORDictionaryEntry {
  QORMetaClass* implementation;
  QORMetaClass* interfaceMeta;
  QORInterfaceFunction interfaceFunction;
  QORConditionFunction condition;
  int flag;
};

class QORDictionary {
 public:
  static QORDictionary& Instance();

  void Add(const QORDictionaryEntry& entry);
  // A class registered again gets its newest callback.
  void AddCreation(std::string className, QORCreationFunction create);

  // The entry of the class `className` whose interface is, or derives from, `iid`.
  std::optional<QORDictionaryEntry> FindImplementation(std::string_view className,
                                                       const IID& iid) const;
  // The first entry, in registration order, whose interface is, or derives from, `iid`.
  std::optional<QORDictionaryEntry> FindFirstImplementation(const IID& iid) const;
  // The creation callback of `className`, or null.
  QORCreationFunction FindCreation(const std::string& className) const;

 private:
  mutable std::mutex m_mutex;
  std::vector<QORDictionaryEntry> m_entries;
  std::unordered_map<std::string, QORCreationFunction> m_creations;
};

}  // namespace qor::internal

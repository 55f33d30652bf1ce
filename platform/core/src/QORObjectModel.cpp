// The object model's services: the guard, the meta-class factory, the dictionary's front,
// module objects, ToCreateBOA and the creation of components.
#include "QORObjectModel.h"

#include <atomic>
#include <memory>

#include "QORComponentFunctions.h"
#include "QORDictionary.h"
#include "QORFillDictionary.h"
#include "QORMetaObjectCounter.h"
#include "QORMetaObjectServices.h"
#include "QORModuleLoader.h"
#include "QORNoDestructor.h"
#include "QORNoThrow.h"
#include "QOROMModule.h"
#include "QOROmxSR.h"
#include "QORToCreateBOA.h"

using qor::internal::QORDictionary;
using qor::internal::QORDictionaryEntry;
using qor::internal::QORNoDestructor;

namespace {

std::recursive_mutex& ObjectModelMutex() {
  static QORNoDestructor<std::recursive_mutex> mutex;
  return mutex.get();
}

// Meta-classes live until the process ends; keeping them here keeps them reachable.
std::vector<std::unique_ptr<QORMetaClass>>& MadeMetaClasses() {
  static QORNoDestructor<std::vector<std::unique_ptr<QORMetaClass>>> metas;
  return metas.get();
}

std::atomic<long> g_retrieveMetaObjectCalls{0};

// Turns a new object, which has no reference yet, into its interface `iid`. The object
// is deleted when that fails, so nothing half-made stays behind.
HRESULT GiveInterface(std::unique_ptr<QORBaseUnknown> object, const QORDictionaryEntry& entry,
                      const IID& iid, void** out) {
  if (entry.condition != nullptr && !entry.condition(object.get())) return E_FAIL;
  QOROmxSR<IUnknown> itf = QOROmxSR<IUnknown>::Adopt(entry.interfaceFunction(object.get(), nullptr));
  if (!itf) return E_FAIL;
  // The interface carries the object's first reference, which owns it from now on.
  (void)object.release();
  // Asking again gives the pointer that really is `iid`, and its own reference.
  return SUCCEEDED(itf->QueryInterface(iid, out)) ? S_OK : E_FAIL;
}

}  // namespace

namespace vzt::internal {

om_guard::om_guard() { ObjectModelMutex().lock(); }

om_guard::~om_guard() { ObjectModelMutex().unlock(); }

QORMetaClass* fct_RetrieveMetaObject(const char* className, int, QORMetaClass* parent,
                                     const char*, const char* framework,
                                     std::size_t instanceSize) {
  g_retrieveMetaObjectCalls.fetch_add(1, std::memory_order_relaxed);
  if (className == nullptr) return nullptr;
  return QORNoThrow(nullptr, nullptr, [&]() -> QORMetaClass* {
    om_guard guard;
    // The kind and the null name tell nothing a meta-class keeps: interfaces carry their
    // identifier and make their meta-classes themselves.
    auto made = std::make_unique<QORMetaClass>(className, parent, nullptr, framework, instanceSize);
    auto& metas = MadeMetaClasses();
    metas.push_back(std::move(made));
    return metas.back().get();
  });
}

}  // namespace vzt::internal

long QORMetaObjectCounter::RetrieveMetaObjectCallCount() {
  return g_retrieveMetaObjectCalls.load(std::memory_order_relaxed);
}

HRESULT QORFillDictionary::Register(QORMetaClass* implementation, QORMetaClass* interfaceMeta,
                                    QORInterfaceFunction interfaceFunction,
                                    QORConditionFunction condition, int flag) {
  if (implementation == nullptr || interfaceMeta == nullptr || interfaceFunction == nullptr)
    return E_INVALIDARG;
  return QORNoThrow([&] {
    QORDictionary::Instance().Add({implementation, interfaceMeta, interfaceFunction, condition, flag});
    return S_OK;
  });
}

HRESULT QORFillDictionary::RegisterFunctionCreation(const char* className,
                                                    QORCreationFunction create) {
  if (className == nullptr || *className == '\0' || create == nullptr) return E_INVALIDARG;
  return QORNoThrow([&] {
    QORDictionary::Instance().AddCreation(className, create);
    return S_OK;
  });
}

QOROMModule::QOROMModule(const QOROMModuleInfo& info) : m_info(info) {
  // Made while its library loads, where an exception would end the process: a module that
  // could not be announced is one the loader finds none in, and says so.
  (void)QORNoThrow(false, false, [this] {
    qor::internal::QORModuleLoader::Instance().Announce(this);
    return true;
  });
}

IUnknown* ToCreateBOA(QORBaseUnknown* object, QORBaseUnknown*, QORMetaClass*, const IID& iid,
                      QORCreationFunction create) {
  return QORNoThrow(nullptr, nullptr, [&]() -> IUnknown* {
    // One made here has no reference yet: nobody else can free it unless it is handed out.
    std::unique_ptr<QORBaseUnknown> made;
    if (object == nullptr) {
      if (create == nullptr) return nullptr;
      made.reset(create());
      object = made.get();
      if (object == nullptr) return nullptr;
    }
    const QORMetaClass* meta = object->GetMetaClass();
    if (meta == nullptr || !meta->IsAKindOf(iid)) return nullptr;
    object->AddRef();
    (void)made.release();
    return object;
  });
}

namespace QORObjectModel {

HRESULT LoadModule(const char* libraryPath, std::string* error) {
  return QORNoThrow([&] { return qor::internal::QORModuleLoader::Instance().Load(libraryPath, error); });
}

HRESULT CreateComponent(const char* className, const IID& iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (className == nullptr) return E_FAIL;
  return QORNoThrow([&] {
    const QORDictionary& dictionary = QORDictionary::Instance();
    const QORCreationFunction create = dictionary.FindCreation(className);
    if (create == nullptr) return E_FAIL;
    const std::optional<QORDictionaryEntry> entry = dictionary.FindImplementation(className, iid);
    if (!entry) return E_FAIL;
    std::unique_ptr<QORBaseUnknown> object(create());
    if (!object) return E_OUTOFMEMORY;
    return GiveInterface(std::move(object), *entry, iid, out);
  });
}

HRESULT CreateComponentForInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  return QORNoThrow([&] {
    const std::optional<QORDictionaryEntry> entry =
        QORDictionary::Instance().FindFirstImplementation(iid);
    if (!entry) return E_FAIL;
    return CreateComponent(entry->implementation->GetTypeName(), iid, out);
  });
}

std::string ClassNameForInterface(const IID& iid) {
  return QORNoThrow(std::string(), std::string(), [&] {
    const std::optional<QORDictionaryEntry> entry =
        QORDictionary::Instance().FindFirstImplementation(iid);
    return entry ? std::string(entry->implementation->GetTypeName()) : std::string();
  });
}

}  // namespace QORObjectModel

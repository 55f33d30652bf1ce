// The module object, its registration table, the registrations, the creation callbacks
// and the exported functions.
#include <atomic>
#include <cstddef>

#include "QORHvkWebModule.h"

#include "QORComponentFunctions.h"
#include "QOREHvkModelVersionService.h"
#include "QOREHvkWebManager.h"
#include "QORFillDictionary.h"
#include "QORMetaObjectServices.h"
#include "QORNoThrow.h"
#include "QOROMModule.h"
#include "QORToCreateBOA.h"

#define QORHVKWEB_EXPORT extern "C" __attribute__((visibility("default")))

QORHVKWEB_EXPORT IUnknown* CreateBOAQORIHvkModelVersionServiceQOREHvkModelVersionService(
    QORBaseUnknown* object, QORBaseUnknown* outer);
QORHVKWEB_EXPORT IUnknown* CreateBOAQORIHvkWebManagerQOREHvkWebManager(QORBaseUnknown* object,
                                                                       QORBaseUnknown* outer);
QORHVKWEB_EXPORT int HALVERN_SOFTWORKS_KDA2_INTERNAL_QORHvkWeb();

namespace {

QOROMModule* RegisterModelVersionService();
QOROMModule* RegisterModelVersionServiceCreation();
QOROMModule* RegisterWebManager();
QOROMModule* RegisterWebManagerCreation();

// The slots between the two nulls are run once each by the platform's loader.
__attribute__((section("vztom"), used)) const QORRegistrationFunction g_registrationTable[6] = {
    nullptr,
    &RegisterModelVersionService,
    &RegisterModelVersionServiceCreation,
    &RegisterWebManager,
    &RegisterWebManagerCreation,
    nullptr,
};

QOROMModule g_module(QOROMModuleInfo{&g_registrationTable[0], &g_registrationTable[5]});

// The meta-class caches go once from null to their meta-class. The first read takes no
// lock; it is atomic so that a thread never sees a half-published meta-class.
std::atomic<QORMetaClass*> g_metaModelVersionService{nullptr};
std::atomic<QORMetaClass*> g_metaWebManager{nullptr};

// Null when the meta-class cannot be made; a later call tries again.
QORMetaClass* RetrieveMetaClass(std::atomic<QORMetaClass*>& cache, const char* className,
                                QORMetaClass* (*interfaceMeta)(), std::size_t instanceSize) {
  if (QORMetaClass* meta = cache.load(std::memory_order_acquire)) return meta;
  return QORNoThrow(nullptr, nullptr, [&] {
    vzt::internal::om_guard guard;
    if (cache.load(std::memory_order_relaxed) == nullptr) {
      cache.store(vzt::internal::fct_RetrieveMetaObject(className, ENUMTypeOfClass_Implementation,
                                                        interfaceMeta(), "QORNull",
                                                        "QORHvkPLMServices", instanceSize),
                  std::memory_order_release);
    }
    return cache.load(std::memory_order_relaxed);
  });
}

QORBaseUnknown* NullCreation() { return nullptr; }

// The component allocator answers null when it finds no memory, and frees the storage of a
// constructor that throws; the platform learns of either as a null instance.
template <class C>
QORBaseUnknown* CreateInstance() {
  return QORNoThrow(nullptr, nullptr, []() -> QORBaseUnknown* { return new C(); });
}

QORBaseUnknown* CreateQOREHvkModelVersionService() {
  return CreateInstance<QOREHvkModelVersionService>();
}
QORBaseUnknown* CreateQOREHvkWebManager() { return CreateInstance<QOREHvkWebManager>(); }

// The loader takes no code back from a registration: a class that failed to register is one
// the object model then refuses to make, which is how a caller learns of it.
QOROMModule* RegisterModelVersionService() {
  (void)QORFillDictionary::Register(QORHvkWebMetaClassOfModelVersionService(),
                                    QORIHvkModelVersionService::MetaObject(),
                                    &CreateBOAQORIHvkModelVersionServiceQOREHvkModelVersionService,
                                    nullptr, 1);
  return &g_module;
}

QOROMModule* RegisterModelVersionServiceCreation() {
  (void)QORFillDictionary::RegisterFunctionCreation("QOREHvkModelVersionService",
                                                    &CreateQOREHvkModelVersionService);
  return &g_module;
}

QOROMModule* RegisterWebManager() {
  (void)QORFillDictionary::Register(QORHvkWebMetaClassOfWebManager(),
                                    QORIHvkWebManager::MetaObject(),
                                    &CreateBOAQORIHvkWebManagerQOREHvkWebManager, nullptr, 1);
  return &g_module;
}

QOROMModule* RegisterWebManagerCreation() {
  (void)QORFillDictionary::RegisterFunctionCreation("QOREHvkWebManager", &CreateQOREHvkWebManager);
  return &g_module;
}

}  // namespace

QORMetaClass* QORHvkWebMetaClassOfModelVersionService() {
  return RetrieveMetaClass(g_metaModelVersionService, "QOREHvkModelVersionService",
                           &QORIHvkModelVersionService::MetaObject,
                           sizeof(QOREHvkModelVersionService));
}

QORMetaClass* QORHvkWebMetaClassOfWebManager() {
  return RetrieveMetaClass(g_metaWebManager, "QOREHvkWebManager", &QORIHvkWebManager::MetaObject,
                           sizeof(QOREHvkWebManager));
}

IUnknown* CreateBOAQORIHvkModelVersionServiceQOREHvkModelVersionService(QORBaseUnknown* object,
                                                                        QORBaseUnknown* outer) {
  return ToCreateBOA(object, outer, QORHvkWebMetaClassOfModelVersionService(),
                     IID_QORIHvkModelVersionService, &NullCreation);
}

IUnknown* CreateBOAQORIHvkWebManagerQOREHvkWebManager(QORBaseUnknown* object,
                                                      QORBaseUnknown* outer) {
  return ToCreateBOA(object, outer, QORHvkWebMetaClassOfWebManager(), IID_QORIHvkWebManager,
                     &NullCreation);
}

int HALVERN_SOFTWORKS_KDA2_INTERNAL_QORHvkWeb() { return 1; }

// The object model's services: the meta-class factory and its guard, the dictionary of
// implementations, module objects, ToCreateBOA, and the creation of components.
//
// The dictionary is process-wide and filled by modules' registration functions; it is
// safe to use from any thread. A component made through CreateComponent* carries one
// reference for the caller.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QOROmxSR.h"

enum ENUMTypeOfClass { ENUMTypeOfClass_Interface = 0, ENUMTypeOfClass_Implementation = 1 };

// An exported interface function: turns an implementation object into an interface pointer.
typedef IUnknown* (*QORInterfaceFunction)(QORBaseUnknown* object, QORBaseUnknown* outer);
// A creation callback: a new instance without a reference of its own, or null.
typedef QORBaseUnknown* (*QORCreationFunction)();
// A condition on a registration; null means always.
typedef int (*QORConditionFunction)(QORBaseUnknown* object);

namespace vzt::internal {

// The object model's guard: a process-wide recursive lock held while a meta-class is made.
class om_guard {
 public:
  om_guard();
  ~om_guard();
  om_guard(const om_guard&) = delete;
  om_guard& operator=(const om_guard&) = delete;
};

// Makes the meta-class of a class. Never answers null for a valid name.
QORMetaClass* fct_RetrieveMetaObject(const char* className, int kind, QORMetaClass* parent,
                                     const char* nullName, const char* framework,
                                     std::size_t instanceSize);
// How many times fct_RetrieveMetaObject ran in this process (for tests).
long RetrieveMetaObjectCallCount();

}  // namespace vzt::internal

class QORFillDictionary {
 public:
  // Enters `implementation` as a class that implements `interfaceMeta`, with the function
  // that makes its interface pointers. Answers 0, or E_INVALIDARG for a null argument.
  static HRESULT Register(QORMetaClass* implementation, QORMetaClass* interfaceMeta,
                          QORInterfaceFunction interfaceFunction,
                          QORConditionFunction condition, int flag);
  // Enters the creation callback of the class named `className`.
  static HRESULT RegisterFunctionCreation(const char* className, QORCreationFunction create);
};

class QOROMModule;
typedef QOROMModule* (*QORRegistrationFunction)();

// The bounds of a module's registration table: its first and its last slot.
struct QOROMModuleInfo {
  const QORRegistrationFunction* first;
  const QORRegistrationFunction* last;
};

// A module's one module object. Its constructor announces the module to the platform's
// loader, which runs the table's non-null slots once.
class QOROMModule {
 public:
  explicit QOROMModule(const QOROMModuleInfo& info);
  const QOROMModuleInfo& Info() const { return m_info; }

 private:
  QOROMModuleInfo m_info;
};

// Answers the interface pointer for `object` as an implementation of `implementation`:
// the object itself with one more reference when it is a kind of `iid`. A null object
// is made with `create`; null when nothing can be answered.
IUnknown* ToCreateBOA(QORBaseUnknown* object, QORBaseUnknown* outer, QORMetaClass* implementation,
                      const IID& iid, QORCreationFunction create);

namespace QORObjectModel {

// Loads the module library `libraryPath` (a file name or a path) with dlopen, runs every
// non-null slot of its registration table once, and keeps it loaded for the process.
// Loading the same library again does nothing more. Answers 0 or E_FAIL; on failure
// `error` tells why.
HRESULT LoadModule(const char* libraryPath, std::string* error = nullptr);

// Creates a component of the class named `className` and gives its interface `iid`
// with one reference. E_FAIL when the class is unknown or creation fails;
// E_OUTOFMEMORY when the creation callback gives no instance.
HRESULT CreateComponent(const char* className, const IID& iid, void** out);

// Creates a component of the first class registered for the interface `iid`.
HRESULT CreateComponentForInterface(const IID& iid, void** out);

// The name of the first class registered for the interface `iid`, or empty.
std::string ClassNameForInterface(const IID& iid);

}  // namespace QORObjectModel

template <class T>
HRESULT QORCreateComponent(const char* className, QOROmxSR<T>& out) {
  return QORObjectModel::CreateComponent(className, T::ClassId(), out.put_void());
}

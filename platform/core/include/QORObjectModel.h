/// \namespace QORObjectModel
/// QORObjectModel: loading modules and creating components.
///
/// A component made through CreateComponent* carries one reference for the caller. Safe to
/// use from any thread. No exception leaves these functions: where memory runs out they
/// answer E_OUTOFMEMORY (or nothing, for the name).
#pragma once

#include <string>

#include "QORBaseUnknown.h"
#include "QOROmxSR.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

namespace QORObjectModel {

/// Loads the module library `libraryPath` (a file name or a path) with dlopen, runs every
/// non-null slot of its registration table once, and keeps it loaded for the process.
/// Loading the same library again does nothing more. Answers 0 or E_FAIL; on failure
/// `error` tells why.
[[nodiscard]] QOR_PLATFORM_API HRESULT LoadModule(const char* libraryPath,
                                                  std::string* error = nullptr);

/// Creates a component of the class named `className` and gives its interface `iid`
/// with one reference. E_FAIL when the class is unknown or creation fails;
/// E_OUTOFMEMORY when the creation callback gives no instance.
[[nodiscard]] QOR_PLATFORM_API HRESULT CreateComponent(const char* className, const IID& iid,
                                                       void** out);

/// Creates a component of the first class registered for the interface `iid`.
[[nodiscard]] QOR_PLATFORM_API HRESULT CreateComponentForInterface(const IID& iid, void** out);

/// The name of the first class registered for the interface `iid`, or empty.
QOR_PLATFORM_API std::string ClassNameForInterface(const IID& iid);

}  // namespace QORObjectModel

template <class T>
[[nodiscard]] HRESULT QORCreateComponent(const char* className, QOROmxSR<T>& out) {
  return QORObjectModel::CreateComponent(className, T::ClassId(), out.put_void());
}

/// \class QORFillDictionary
/// QORFillDictionary: how modules enter their classes in the dictionary of implementations.
///
/// The dictionary is process-wide and safe to fill and read from any thread.
#pragma once

#include "QORComponentFunctions.h"
#include "QORMetaClass.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QOR_PLATFORM_API QORFillDictionary {
 public:
  /// Enters `implementation` as a class that implements `interfaceMeta`, with the function
  /// that makes its interface pointers. Answers 0, or E_INVALIDARG for a null argument.
  [[nodiscard]] static HRESULT Register(QORMetaClass* implementation, QORMetaClass* interfaceMeta,
                                        QORInterfaceFunction interfaceFunction,
                                        QORConditionFunction condition, int flag);
  /// Enters the creation callback of the class named `className`.
  [[nodiscard]] static HRESULT RegisterFunctionCreation(const char* className,
                                                        QORCreationFunction create);
};

/// \class QORIHvkWebManager
/// QORIHvkWebManager: executes one REST request against the connected PLM server. Every
/// failure, running out of memory included, comes back as a result code.
#pragma once

#include "QORBaseUnknown.h"
#include "QORHvkPLMServicesExport.h"
#include "QORHvkWebResource.h"
#include "QORHvkWebResponse.h"
#include "QORMetaClass.h"

extern QORHVK_PLMSERVICES_API const IID IID_QORIHvkWebManager;

class QORHVK_PLMSERVICES_API QORIHvkWebManager : public QORBaseUnknown {
 public:
  /// The interface's identifier.
  static const IID& ClassId() { return IID_QORIHvkWebManager; }
  /// The interface's meta-class.
  static QORMetaClass* MetaObject();

  /// The web manager of the calling thread, with one reference for the caller; made
  /// through the object model on first use. Null when none can be made.
  [[nodiscard]] static QORIHvkWebManager* Get();

  /// Sends the request and fills the response; 0 when an answer body was received.
  [[nodiscard]] virtual HRESULT ExecuteRequest(const QORHvkWebResource& request,
                                               QORHvkWebResponse& response) = 0;
  /// Reserved; answers E_NOTIMPL.
  [[nodiscard]] virtual HRESULT ReservedOperation1() = 0;
  /// Reserved; answers E_NOTIMPL.
  [[nodiscard]] virtual HRESULT ReservedOperation2() = 0;
  /// Reserved; answers E_NOTIMPL.
  [[nodiscard]] virtual HRESULT ReservedOperation3() = 0;
};

/// Releases the calling thread's web manager, if one was made (tests and thread exits).
QORHVK_PLMSERVICES_API void QORHvkReleaseThreadWebManager();

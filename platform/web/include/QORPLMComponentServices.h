/// \namespace QORPLMComponentServices
/// QORPLMComponentServices: where components find the platform's services.
#pragma once

#include "QORIPLMCompConnectionService.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

namespace QORPLMComponentServices {
/// The process's connection service, with one reference.
[[nodiscard]] QOR_PLATFORM_API HRESULT GetConnectionService(QORIPLMCompConnectionService** service);
}  // namespace QORPLMComponentServices

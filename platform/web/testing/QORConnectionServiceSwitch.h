// Makes the connection service unavailable, to test how its users fail. For tests only;
// not installed.
#pragma once

#include "QORPlatformExport.h"

namespace QORConnectionServiceSwitch {
// Whether QORPLMComponentServices::GetConnectionService gives the service (true) or fails.
QOR_PLATFORM_API void SetConnectionServiceAvailable(bool available);
}  // namespace QORConnectionServiceSwitch

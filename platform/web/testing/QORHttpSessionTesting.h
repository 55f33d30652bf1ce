// A look into this thread's HTTP session, and a way to drop it. For tests only; not installed.
#pragma once

#include "QORPlatformExport.h"

namespace QORHttpSessionTesting {
// Connections this thread's session has opened so far.
QOR_PLATFORM_API long ConnectionsOpened();
// Drops this thread's session: cookies, connections, caches.
QOR_PLATFORM_API void ResetSession();
}  // namespace QORHttpSessionTesting

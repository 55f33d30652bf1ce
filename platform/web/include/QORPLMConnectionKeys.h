// The keys of a connection's parameters: where the server is and the security context.
#pragma once

#include "QORPlatformExport.h"
#include "QORUnicodeString.h"

/// Keys of the connection parameters.
extern QOR_PLATFORM_API const QORUnicodeString ENV_SERVERNAME;
extern QOR_PLATFORM_API const QORUnicodeString ENV_SERVERPROTOCOL;
extern QOR_PLATFORM_API const QORUnicodeString ENV_SERVERPORT;
extern QOR_PLATFORM_API const QORUnicodeString ENV_URI;
extern QOR_PLATFORM_API const QORUnicodeString SECURITY_CONTEXT;

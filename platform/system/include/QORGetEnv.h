// Environment variables.
#pragma once

#include "QORPlatformExport.h"

/// The value of the environment variable `name`, or null when it is not defined.
QOR_PLATFORM_API const char* QORGetEnv(const char* name);

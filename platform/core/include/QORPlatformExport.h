// QOR_PLATFORM_API marks what the platform library exports: the API that modules and
// consumers use. The library is built with hidden visibility, so everything else stays
// inside it.
#pragma once

#define QOR_PLATFORM_API __attribute__((visibility("default")))
// For members of an exported class that only the library itself calls.
#define QOR_PLATFORM_LOCAL __attribute__((visibility("hidden")))

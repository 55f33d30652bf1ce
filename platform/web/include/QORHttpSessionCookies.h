// QORHttpSessionCookies: what the cookies of this thread's HTTP session hold.
//
// The session keeps the cookies that servers set and those loaded from the cookie file of
// QORHttpSettings. Their values are secrets of the login; a tool that writes what it was
// answered uses them to keep them out of its files.
#pragma once

#include <string>
#include <vector>

#include "QORPlatformExport.h"

/// The values of every cookie in this thread's session (none before its first exchange),
/// in `values`. False when the session's cookies cannot be read.
[[nodiscard]] QOR_PLATFORM_API bool QORHttpSessionCookieValues(std::vector<std::string>& values);

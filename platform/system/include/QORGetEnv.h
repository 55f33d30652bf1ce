// Environment variables, as the process holds them, under an overlay of the calling thread.
//
// A thread may set or hide variables for itself alone (a client that keeps its own settings
// while other threads run), so that no thread writes the process environment while others
// read it. The overlay belongs to its thread and goes with it.
#pragma once

#include "QORPlatformExport.h"
#include "QORResult.h"

/// The value of the environment variable `name`: the calling thread's own when it set or hid
/// one, else the process's; null when it is not defined or hidden. A value of the thread's
/// stays valid until the thread sets, hides or clears that name again.
QOR_PLATFORM_API const char* QORGetEnv(const char* name);

/// Gives `name` the value `value` for the calling thread only; a null `value` hides the
/// process's variable from this thread. Other threads still see the process's. Answers
/// E_INVALIDARG for a null name, E_OUTOFMEMORY (the overlay as it was) when memory ran out.
[[nodiscard]] QOR_PLATFORM_API HRESULT QORSetThreadEnv(const char* name, const char* value);

/// Drops every variable that the calling thread set or hid: it sees the process's again.
QOR_PLATFORM_API void QORClearThreadEnv();

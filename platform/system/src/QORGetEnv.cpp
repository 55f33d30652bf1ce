#include "QORGetEnv.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "QORNoThrow.h"

namespace {

// An empty optional hides the process's variable. A map's nodes stay put, so a value handed
// out lives until its own name changes.
using Overlay = std::map<std::string, std::optional<std::string>, std::less<>>;

Overlay& ThreadOverlay() {
  thread_local Overlay overlay;
  return overlay;
}

}  // namespace

const char* QORGetEnv(const char* name) {
  if (name == nullptr) return nullptr;
  const Overlay& overlay = ThreadOverlay();
  if (const auto own = overlay.find(std::string_view(name)); own != overlay.end())
    return own->second ? own->second->c_str() : nullptr;
  return std::getenv(name);
}

HRESULT QORSetThreadEnv(const char* name, const char* value) {
  if (name == nullptr) return E_INVALIDARG;
  return QORNoThrow([&] {
    std::optional<std::string> own = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    ThreadOverlay()[name] = std::move(own);
    return S_OK;
  });
}

void QORClearThreadEnv() { ThreadOverlay().clear(); }

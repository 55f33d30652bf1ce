// Result codes of the platform contract: signed 32-bit, 0 success, negative failure.
#pragma once

#include <cstdint>

typedef int32_t HRESULT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
/// What the flat table answers for a key it does not hold.
constexpr HRESULT E_NOTFOUND = static_cast<HRESULT>(0x80070490u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

#define QOR_RETURN_IF_FAILED(expr)            \
  do {                                        \
    const HRESULT qor_hr_ = (expr);           \
    if (FAILED(qor_hr_)) return qor_hr_;      \
  } while (0)

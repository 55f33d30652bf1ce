// QORNoThrow: how an interface method keeps exceptions on its own side.
//
// Results cross interfaces as codes, never as exceptions. A method whose body may throw
// (an allocation that fails, std::bad_alloc, above all) runs that body through QORNoThrow,
// which answers what the body answers, or a failure result when the body throws. What the
// body stored before it threw stays as the body left it, so a body makes the steps that can
// fail before it changes what it keeps.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "QORResult.h"

/// Answers `body()`; `outOfMemory` when it throws std::bad_alloc, `failure` for any other
/// exception.
template <class Body, class Result = std::invoke_result_t<Body&>>
[[nodiscard]] Result QORNoThrow(std::type_identity_t<Result> outOfMemory,
                                std::type_identity_t<Result> failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return outOfMemory;
  } catch (...) {
    return failure;
  }
}

/// The same with one code for every exception: for an algorithm whose failed step answers
/// that code whatever the cause.
template <class Body>
[[nodiscard]] HRESULT QORNoThrow(HRESULT failure, Body&& body) noexcept {
  return QORNoThrow(failure, failure, std::forward<Body>(body));
}

/// The platform's codes: E_OUTOFMEMORY when memory ran out, E_FAIL for any other exception.
template <class Body>
[[nodiscard]] HRESULT QORNoThrow(Body&& body) noexcept {
  return QORNoThrow(E_OUTOFMEMORY, E_FAIL, std::forward<Body>(body));
}

// QOROmxSR<T>: the counted reference to a platform object.
//
// Releases its pointer exactly once, in its destructor. Copying adds a reference;
// moving steals it. Adopt() takes over a pointer that already carries a reference;
// put() serves out-parameters; detach() hands the reference back to the caller and is
// the only place where a later manual Release is right. Using an empty holder through
// -> or * calls QOROmx::Internals::NullPointerAssertion, which ends the process.
#pragma once

#include <utility>

#include "QORPlatformExport.h"

namespace QOROmx::Internals {
[[noreturn]] QOR_PLATFORM_API void NullPointerAssertion();
}

/// Holds one reference to a component and releases it at the end.
template <class T>
class QOROmxSR {
 public:
  QOROmxSR() = default;
  /// Holds nothing.
  QOROmxSR(std::nullptr_t) {}
  /// Takes a reference of its own.
  explicit QOROmxSR(T* p) : m_p(p) {
    if (m_p) m_p->AddRef();
  }
  /// Holds one more reference to what `other` holds.
  QOROmxSR(const QOROmxSR& other) : QOROmxSR(other.m_p) {}
  /// Takes over what `other` holds.
  QOROmxSR(QOROmxSR&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ~QOROmxSR() { Reset(); }

  /// Releases what it held and holds what `other` held.
  QOROmxSR& operator=(QOROmxSR other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }

  /// Takes over a pointer that already carries one reference.
  static QOROmxSR Adopt(T* p) {
    QOROmxSR sr;
    sr.m_p = p;
    return sr;
  }

  /// Releases what it holds and holds nothing.
  void Reset() {
    if (T* p = std::exchange(m_p, nullptr)) p->Release();
  }

  /// For out-parameters: releases what is held and gives the slot to fill.
  T** put() {
    Reset();
    return &m_p;
  }
  /// As put(), for out-parameters typed void**.
  void** put_void() { return reinterpret_cast<void**>(put()); }

  /// Hands the reference to the caller and holds nothing.
  [[nodiscard]] T* detach() { return std::exchange(m_p, nullptr); }

  /// The pointer held, still held.
  T* get() const { return m_p; }
  /// The component held.
  T* operator->() const {
    if (!m_p) QOROmx::Internals::NullPointerAssertion();
    return m_p;
  }
  /// The component held.
  T& operator*() const { return *operator->(); }
  /// True when it holds a component.
  explicit operator bool() const { return m_p != nullptr; }
  /// True when it holds nothing.
  bool operator!() const { return m_p == nullptr; }

  /// The pointer held, still held.
  operator T*() const& { return m_p; }
  /// A temporary's pointer may be dangling the moment the temporary goes.
  operator T*() const&& = delete;

 private:
  T* m_p = nullptr;
};

namespace QOROmx::Internals {
/// Assigns `p` to the holder, which takes a reference of its own.
template <class T, class U>
void SetComPtr(QOROmxSR<T>& holder, U* p) {
  holder = QOROmxSR<T>(static_cast<T*>(p));
}
}  // namespace QOROmx::Internals

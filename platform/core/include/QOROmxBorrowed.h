// QOROmxBorrowed<T>: an interface pointer lent for the length of one call.
//
// A caller that hands an object to a call holds a reference to it for the whole call; what the
// call reads of the object meanwhile needs no reference of its own. QOROmxBorrowed never AddRefs
// or Releases. It cannot be copied, moved or allocated, so it lives only in the scope that made
// it, inside the call, while the caller's reference keeps the object.
//
// QORLendInterface answers an interface of the same object without a reference, when the
// object's class lends (its meta-class has a lender); QORBorrowInterface borrows it, or asks
// QueryInterface and holds that reference in the caller's fallback holder when the class does
// not lend. Same threading rule as the object lent.
#pragma once

#include <cstddef>

#include "QORBaseUnknown.h"
#include "QOROmxSR.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

/// A pointer the caller holds for the call; never counted.
template <class T>
class QOROmxBorrowed {
 public:
  /// Lends nothing.
  QOROmxBorrowed() = default;
  /// Lends `p`, which someone else holds for the call.
  explicit QOROmxBorrowed(T* p) noexcept : m_p(p) {}
  /// Lends what `held` holds, for as long as `held` holds it.
  explicit QOROmxBorrowed(const QOROmxSR<T>& held) noexcept : m_p(held.get()) {}
  QOROmxBorrowed(const QOROmxBorrowed&) = delete;
  QOROmxBorrowed& operator=(const QOROmxBorrowed&) = delete;
  static void* operator new(std::size_t) = delete;
  static void* operator new[](std::size_t) = delete;

  /// The pointer lent.
  T* get() const { return m_p; }
  /// The component lent.
  T* operator->() const {
    if (!m_p) QOROmx::Internals::NullPointerAssertion();
    return m_p;
  }
  /// True when it lends a component.
  explicit operator bool() const { return m_p != nullptr; }
  /// True when it lends nothing.
  bool operator!() const { return m_p == nullptr; }

 private:
  T* m_p = nullptr;
};

/// Sets *out to the interface `iid` of `object` without a reference: S_OK, or E_NOINTERFACE
/// with null when the object has none. E_NOTIMPL, with null, when the object's class does
/// not lend; ask QueryInterface then. E_INVALIDARG for a null object or out. Throws only
/// where the class's QueryInterface would.
[[nodiscard]] QOR_PLATFORM_API HRESULT QORLendInterface(QORBaseUnknown* object, const IID& iid,
                                                        void** out);

/// The interface T of `object`, which the caller holds for the call: lent when the object's
/// class lends, else asked with QueryInterface into `fallback`, which must outlive the
/// answer. Empty when the object has no T; a refused QueryInterface is no T.
template <class T>
QOROmxBorrowed<T> QORBorrowInterface(QORBaseUnknown* object, QOROmxSR<T>& fallback) {
  void* lent = nullptr;
  if (QORLendInterface(object, T::ClassId(), &lent) != E_NOTIMPL)
    return QOROmxBorrowed<T>(static_cast<T*>(lent));
  // Only the pointer counts: a refused interface leaves the holder empty.
  (void)object->QueryInterface(T::ClassId(), fallback.put_void());
  return QOROmxBorrowed<T>(fallback);
}

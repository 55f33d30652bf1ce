/// \class QORBaseUnknown
/// QORBaseUnknown: the base of every platform component.
///
/// Components are reference counted: every interface pointer handed out carries one
/// reference, which the receiver releases exactly once; the last Release deletes the
/// object. Components are allocated with QORBaseUnknown::operator new, which answers
/// null on failure (never throws), and freed with the matching operator delete.
/// The platform counts live components so tests can check that nothing leaks.
/// Reference counts are atomic; everything else about a component is single-threaded
/// unless its class says otherwise.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "QORGUID.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QORMetaClass;

class QOR_PLATFORM_API QORBaseUnknown {
 public:
  QORBaseUnknown();
  QORBaseUnknown(const QORBaseUnknown&) = delete;
  QORBaseUnknown& operator=(const QORBaseUnknown&) = delete;

  // The sixteen operations, in slot order.
  /// Sets *out to this object with one reference when the class is, or derives from,
  /// the interface `iid`; otherwise sets *out to null and answers E_NOINTERFACE.
  [[nodiscard]] virtual HRESULT QueryInterface(const IID& iid, void** out);
  /// Adds one reference; answers the references held.
  virtual uint32_t AddRef();
  /// Answers the references left; deletes the object when none is. A Release of an object
  /// that holds no reference is a fault: debug builds assert on it.
  virtual uint32_t Release();
  /// A dispatch slot; E_NOTIMPL, as components have no dispatch interface.
  [[nodiscard]] virtual HRESULT GetTypeInfoCount(unsigned* count);
  /// A dispatch slot; E_NOTIMPL, as components have no dispatch interface.
  [[nodiscard]] virtual HRESULT GetTypeInfo(unsigned index, uint32_t locale, void** info);
  /// A dispatch slot; E_NOTIMPL, as components have no dispatch interface.
  [[nodiscard]] virtual HRESULT GetIDsOfNames(const IID& iid, char** names, unsigned count, uint32_t locale,
                                              int32_t* ids);
  /// A dispatch slot; E_NOTIMPL, as components have no dispatch interface.
  [[nodiscard]] virtual HRESULT Invoke(int32_t id, const IID& iid, uint32_t locale, uint16_t flags,
                                       void* params, void* result, void* exception,
                                       unsigned* argError);
  /// Answers this object with one reference when it is a kind of `interfaceName`, else null.
  virtual QORBaseUnknown* QueryInterface(const char* interfaceName);
  virtual ~QORBaseUnknown();
  /// The meta-class of the object's class.
  virtual QORMetaClass* GetMetaClass() const;
  /// The name of the object's class.
  virtual const char* GetTypeName() const;
  /// Non-zero when the object's class is `name` or derives from it.
  virtual int IsAKindOf(const char* name) const;
  /// The object that implements the interface: this object.
  virtual void* GetImpl();
  /// Non-zero for an object that stands for nothing; 0 here.
  virtual int IsNull() const;
  /// Non-zero when `other` is the same object.
  virtual int IsEqual(const QORBaseUnknown* other) const;
  /// Changes the component's state; E_NOTIMPL unless its class implements it.
  [[nodiscard]] virtual HRESULT ChangeComponentState(int state);

  /// The meta-class of QORBaseUnknown.
  static QORMetaClass* MetaObject();

  /// The component allocator. Answers null when the allocation fails or a test made it fail.
  static void* operator new(std::size_t size) noexcept;
  /// Frees what the component allocator gave.
  static void operator delete(void* p) noexcept;
  /// Placement form: constructs at `where`.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  /// Placement form's match; frees nothing.
  static void operator delete(void*, void*) noexcept {}

  /// Components alive in the process (constructed and not yet destroyed), less those
  /// marked as living for the whole process.
  static long LiveCount();

 protected:
  /// For process-wide singletons, which are not counted as live.
  void MarkProcessLifetime();

 private:
  bool m_processLifetime = false;
  std::atomic<uint32_t> m_refCount{0};
};

typedef QORBaseUnknown IUnknown;

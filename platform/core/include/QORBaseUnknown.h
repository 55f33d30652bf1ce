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

  /// The sixteen operations, in slot order.
  /// Sets *out to this object with one reference when the class is, or derives from,
  /// the interface `iid`; otherwise sets *out to null and answers E_NOINTERFACE.
  [[nodiscard]] virtual HRESULT QueryInterface(const IID& iid, void** out);
  virtual uint32_t AddRef();
  /// Answers the references left; deletes the object when none is. A Release of an object
  /// that holds no reference is a fault: debug builds assert on it.
  virtual uint32_t Release();
  [[nodiscard]] virtual HRESULT GetTypeInfoCount(unsigned* count);
  [[nodiscard]] virtual HRESULT GetTypeInfo(unsigned index, uint32_t locale, void** info);
  [[nodiscard]] virtual HRESULT GetIDsOfNames(const IID& iid, char** names, unsigned count, uint32_t locale,
                                              int32_t* ids);
  [[nodiscard]] virtual HRESULT Invoke(int32_t id, const IID& iid, uint32_t locale, uint16_t flags,
                                       void* params, void* result, void* exception,
                                       unsigned* argError);
  /// Answers this object with one reference when it is a kind of `interfaceName`, else null.
  virtual QORBaseUnknown* QueryInterface(const char* interfaceName);
  virtual ~QORBaseUnknown();
  virtual QORMetaClass* GetMetaClass() const;
  virtual const char* GetTypeName() const;
  virtual int IsAKindOf(const char* name) const;
  virtual void* GetImpl();
  virtual int IsNull() const;
  virtual int IsEqual(const QORBaseUnknown* other) const;
  [[nodiscard]] virtual HRESULT ChangeComponentState(int state);

  static QORMetaClass* MetaObject();

  /// The component allocator. Answers null when the allocation fails or a test made it fail.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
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

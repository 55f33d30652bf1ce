/// \class QORMetaClass
/// QORMetaClass: the run-time identity of a component class or interface.
///
/// A meta-class keeps the type name, the parent meta-class and, for interfaces, the
/// interface identifier. Meta-classes are made by the object model and live until the
/// process ends; they are immutable once made and may be read from any thread.
///
/// A class whose objects can lend their interfaces (answer an interface of the same object
/// without a reference, see QOROmxBorrowed.h) gives its meta-class a lender. The lender is the
/// exact class's own: a derived class with a meta-class of its own lends only if it says so.
#pragma once

#include <cstddef>
#include <string>

#include "QORGUID.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QORBaseUnknown;

class QOR_PLATFORM_API QORMetaClass {
 public:
  /// Sets *out to the interface `iid` of `object`, an object of exactly this class, without a
  /// reference: S_OK, or E_NOINTERFACE with null when the object has none; E_NOTIMPL, with
  /// null, when this object does not lend. Throws only where the class's QueryInterface would.
  using Lender = HRESULT (*)(QORBaseUnknown& object, const IID& iid, void** out);

  /// A class named `typeName`, deriving from `parent`, implementing `iid`, whose objects lend
  /// their interfaces through `lender` when it is given.
  QORMetaClass(const char* typeName, QORMetaClass* parent, const IID* iid,
               const char* framework, std::size_t instanceSize, Lender lender = nullptr);

  /// The class's name.
  const char* GetTypeName() const { return m_typeName.c_str(); }
  /// The class it derives from, or null.
  QORMetaClass* GetParent() const { return m_parent; }
  /// The interface identifier, or null for an implementation class.
  const IID* GetIID() const { return m_hasIID ? &m_iid : nullptr; }
  /// The framework the class belongs to.
  const char* GetFramework() const { return m_framework.c_str(); }
  /// The size of an instance, in bytes.
  std::size_t GetInstanceSize() const { return m_instanceSize; }
  /// How this class's objects lend their interfaces, or null when they do not.
  Lender GetLender() const { return m_lender; }

  /// 1 when this class is, or derives from, the class named `name`; else 0.
  int IsAKindOf(const char* name) const;
  /// 1 when this class is, or derives from, the interface `iid`; else 0.
  int IsAKindOf(const IID& iid) const;

 private:
  std::string m_typeName;
  QORMetaClass* m_parent;
  IID m_iid{};
  bool m_hasIID;
  std::string m_framework;
  std::size_t m_instanceSize;
  Lender m_lender;
};

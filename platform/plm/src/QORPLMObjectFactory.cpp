// PLM objects in memory. One object may be several things at once (a reference that is a
// component, an occurrence that is an instance): it is one outer object whose interfaces
// are parts of it, and every part counts on the outer object, so an object lives exactly
// as long as any of its interfaces is held and is freed once. The parts live as long as the
// object, so the object lends them without a reference, and its component lends the
// identificator it was made with.
#include "QORPLMObjectFactory.h"

#include <array>
#include <string_view>
#include <utility>

#include "QORIAdpPLMIdentificator.h"
#include "QORIPLMComponent.h"
#include "QORIPLMNavInstance.h"
#include "QORIPLMNavOccurrence.h"
#include "QORIPLMNavReference.h"
#include "QORNoThrow.h"
#include "QOROmxBorrowed.h"
#include "QOROmxSR.h"
#include "QORPLMTestObjects.h"

namespace {

// How a made object answers: whether it lends, and where (for tests) it counts its references.
struct Behaviour {
  bool lends = true;
  QORPLMReferenceCounts* counts = nullptr;
};

// A component that counts its AddRefs and Releases where its behaviour says.
template <class Base>
class Counting : public Base {
 public:
  explicit Counting(Behaviour behaviour) : m_behaviour(behaviour) {}
  uint32_t AddRef() override {
    if (m_behaviour.counts != nullptr) ++m_behaviour.counts->addRefs;
    return Base::AddRef();
  }
  uint32_t Release() override {
    // Before the release, which may delete this object.
    if (m_behaviour.counts != nullptr) ++m_behaviour.counts->releases;
    return Base::Release();
  }

 protected:
  const Behaviour m_behaviour;
};

class Identificator final : public Counting<QORIAdpPLMIdentificator> {
 public:
  Identificator(const QORUnicodeString& physicalId, bool fails, Behaviour behaviour)
      : Counting(behaviour), m_physicalId(physicalId), m_fails(fails) {}

  QORMetaClass* GetMetaClass() const override { return MetaObject(); }
  HRESULT GetPhysicalIdText(QORUnicodeString& out) const override {
    if (m_fails) return E_FAIL;
    return QORNoThrow([&] {
      out = m_physicalId;
      return S_OK;
    });
  }
  HRESULT ViewPhysicalIdText(std::string_view& out) const override {
    out = {};
    if (!m_behaviour.lends) return E_NOTIMPL;
    if (m_fails) return E_FAIL;
    out = m_physicalId.View();
    return S_OK;
  }

 private:
  QORUnicodeString m_physicalId;
  bool m_fails;
};

// One interface of an outer object. It lends what its outer object lends, so its meta-class
// is its own: named after the interface and derived from it.
template <class Interface>
class Part : public Interface {
 public:
  explicit Part(QORBaseUnknown& outer) : m_outer(outer) {}

  static QORMetaClass* MetaObject() {
    static QORMetaClass* const meta =
        new QORMetaClass(Interface::MetaObject()->GetTypeName(), Interface::MetaObject(), nullptr,
                         "QORPlatform", sizeof(Part), &LendOfOuter);
    return meta;
  }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return m_outer.QueryInterface(iid, out);
  }
  QORBaseUnknown* QueryInterface(const char* name) override { return m_outer.QueryInterface(name); }
  uint32_t AddRef() override { return m_outer.AddRef(); }
  uint32_t Release() override { return m_outer.Release(); }
  QORMetaClass* GetMetaClass() const override { return MetaObject(); }
  void* GetImpl() override { return m_outer.GetImpl(); }

 private:
  static HRESULT LendOfOuter(QORBaseUnknown& part, const IID& iid, void** out);

  QORBaseUnknown& m_outer;
};

// Where an occurrence or an instance leads: the reference it stands for, or nowhere.
class ReferenceLink {
 public:
  void Set(QORBaseUnknown* target) { m_target = QOROmxSR<QORBaseUnknown>(target); }
  HRESULT Give(QORIPLMNavReference** out) const {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (!m_target) return E_FAIL;
    return m_target->QueryInterface(QORIPLMNavReference::ClassId(), reinterpret_cast<void**>(out));
  }

 private:
  QOROmxSR<QORBaseUnknown> m_target;
};

class ReferencePart final : public Part<QORIPLMNavReference> {
 public:
  using Part::Part;
};

class ComponentPart final : public Part<QORIPLMComponent> {
 public:
  ComponentPart(QORBaseUnknown& outer, const Behaviour& behaviour)
      : Part(outer), m_behaviour(behaviour) {}
  void SetIdentificator(QOROmxSR<QORIAdpPLMIdentificator> identificator) {
    m_identificator = std::move(identificator);
  }
  HRESULT GetAdpIdentificator(QORIAdpPLMIdentificator** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = QOROmxSR<QORIAdpPLMIdentificator>(m_identificator).detach();
    return *out ? S_OK : E_FAIL;
  }
  // The identificator is set once, when the object is made, and lives as long as it.
  HRESULT LendAdpIdentificator(QORIAdpPLMIdentificator** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (!m_behaviour.lends) return E_NOTIMPL;
    *out = m_identificator.get();
    return *out ? S_OK : E_FAIL;
  }

 private:
  const Behaviour& m_behaviour;
  QOROmxSR<QORIAdpPLMIdentificator> m_identificator;
};

class OccurrencePart final : public Part<QORIPLMNavOccurrence> {
 public:
  using Part::Part;
  ReferenceLink link;
  HRESULT GetReference(QORIPLMNavReference** out) override { return link.Give(out); }
};

class InstancePart final : public Part<QORIPLMNavInstance> {
 public:
  using Part::Part;
  ReferenceLink link;
  HRESULT GetReferenceInstanceOf(QORIPLMNavReference** out) override { return link.Give(out); }
};

class PLMObject final : public Counting<QORBaseUnknown> {
 public:
  explicit PLMObject(Behaviour behaviour) : Counting(behaviour) {}

  // What QueryInterface answers, without the reference.
  static HRESULT Lend(QORBaseUnknown& object, const IID& iid, void** out) {
    auto& self = static_cast<PLMObject&>(object);
    *out = nullptr;
    if (!self.m_behaviour.lends) return E_NOTIMPL;
    *out = self.Lent(iid);
    return *out ? S_OK : E_NOINTERFACE;
  }

  static QORMetaClass* MetaObject() {
    static QORMetaClass* const meta =
        new QORMetaClass("QORPLMObject", QORBaseUnknown::MetaObject(), nullptr, "QORPlatform",
                         sizeof(PLMObject), &Lend);
    return meta;
  }

  void BeReference() { Expose(m_reference); }
  void BeComponent(QOROmxSR<QORIAdpPLMIdentificator> identificator) {
    m_component.SetIdentificator(std::move(identificator));
    Expose(m_component);
  }
  void BeOccurrenceOf(QORBaseUnknown* reference) {
    m_occurrence.link.Set(reference);
    Expose(m_occurrence);
  }
  void BeInstanceOf(QORBaseUnknown* reference) {
    m_instance.link.Set(reference);
    Expose(m_instance);
  }

  QORMetaClass* GetMetaClass() const override { return MetaObject(); }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out == nullptr) return E_INVALIDARG;
    QORBaseUnknown* found = Lent(iid);
    if (found != nullptr) AddRef();
    *out = found;
    return found ? S_OK : E_NOINTERFACE;
  }
  QORBaseUnknown* QueryInterface(const char* name) override {
    QORBaseUnknown* found = Find([&](const QORMetaClass& meta) { return meta.IsAKindOf(name) != 0; });
    if (found != nullptr) AddRef();
    return found;
  }

 private:
  QORBaseUnknown* Lent(const IID& iid) {
    QORBaseUnknown* found = FindExposed(iid);
    if (found != nullptr) return found;
    return Find([&](const QORMetaClass& meta) { return meta.IsAKindOf(iid) != 0; });
  }

  template <class Interface>
  void Expose(Part<Interface>& part) {
    m_exposedIids[m_exposedCount] = &Interface::ClassId();
    m_exposed[m_exposedCount++] = &part;
  }

  // The exposed part whose own interface is `iid`; else null. Callers ask for the navigation
  // interfaces on every query: this spares walking the meta-classes. The parts' interfaces
  // derive from none but the base, so the part is what Find answers.
  QORBaseUnknown* FindExposed(const IID& iid) const {
    for (int i = 0; i < m_exposedCount; ++i) {
      if (*m_exposedIids[i] == iid) return m_exposed[i];
    }
    return nullptr;
  }

  // This object or the exposed part that `matches`; else null.
  template <class Matches>
  QORBaseUnknown* Find(Matches matches) {
    if (matches(*GetMetaClass())) return this;
    for (int i = 0; i < m_exposedCount; ++i) {
      if (matches(*m_exposed[i]->GetMetaClass())) return m_exposed[i];
    }
    return nullptr;
  }

  ReferencePart m_reference{*this};
  ComponentPart m_component{*this, m_behaviour};
  OccurrencePart m_occurrence{*this};
  InstancePart m_instance{*this};
  std::array<QORBaseUnknown*, 4> m_exposed{};
  std::array<const IID*, 4> m_exposedIids{};
  int m_exposedCount = 0;
};

// The outer object of a part is a PLMObject, whose lending it answers directly.
template <class Interface>
HRESULT Part<Interface>::LendOfOuter(QORBaseUnknown& part, const IID& iid, void** out) {
  return PLMObject::Lend(static_cast<Part&>(part).m_outer, iid, out);
}

// Objects come from the component allocator: empty when it fails.
template <class Shape>
QOROmxSR<QORBaseUnknown> Build(Behaviour behaviour, Shape shape) {
  QOROmxSR<PLMObject> object(new PLMObject(behaviour));
  if (!object) return {};
  shape(*object);
  return QOROmxSR<QORBaseUnknown>::Adopt(object.detach());
}

QOROmxSR<QORBaseUnknown> BuildReference(bool isComponent,
                                        QOROmxSR<QORIAdpPLMIdentificator> identificator,
                                        Behaviour behaviour = {}) {
  return Build(behaviour, [&](PLMObject& object) {
    object.BeReference();
    if (isComponent) object.BeComponent(std::move(identificator));
  });
}

QOROmxSR<QORBaseUnknown> BuildReferenceWithIdentificator(const QORUnicodeString& physicalId,
                                                         bool fails, Behaviour behaviour = {}) {
  using Held = QOROmxSR<QORIAdpPLMIdentificator>;
  // The identificator keeps a copy of the id, which may find no memory.
  Held identificator = QORNoThrow(
      Held(), Held(), [&] { return Held(new Identificator(physicalId, fails, behaviour)); });
  if (!identificator) return {};
  return BuildReference(true, std::move(identificator), behaviour);
}

}  // namespace

namespace QORPLMObjectFactory {

QOROmxSR<QORBaseUnknown> MakeReference(const QORUnicodeString& physicalId) {
  return BuildReferenceWithIdentificator(physicalId, false);
}

QOROmxSR<QORBaseUnknown> MakeOccurrence(QORBaseUnknown* reference) {
  return Build({}, [&](PLMObject& object) { object.BeOccurrenceOf(reference); });
}

QOROmxSR<QORBaseUnknown> MakeInstance(QORBaseUnknown* reference) {
  return Build({}, [&](PLMObject& object) { object.BeInstanceOf(reference); });
}

QOROmxSR<QORBaseUnknown> MakeOccurrenceAndInstance(QORBaseUnknown* occurrenceOf,
                                                   QORBaseUnknown* instanceOf) {
  return Build({}, [&](PLMObject& object) {
    object.BeOccurrenceOf(occurrenceOf);
    object.BeInstanceOf(instanceOf);
  });
}

}  // namespace QORPLMObjectFactory

namespace QORPLMTestObjects {

QOROmxSR<QORBaseUnknown> MakePlainObject() {
  return Build({}, [](PLMObject&) {});
}

QOROmxSR<QORBaseUnknown> MakeReferenceWithoutComponent() { return BuildReference(false, {}); }

QOROmxSR<QORBaseUnknown> MakeComponentWithoutIdentificator() { return BuildReference(true, {}); }

QOROmxSR<QORBaseUnknown> MakeReferenceWithFailingIdentificator() {
  return BuildReferenceWithIdentificator(QORUnicodeString(), true);
}

QOROmxSR<QORBaseUnknown> MakeCountedObject(Shape shape, const QORUnicodeString& physicalId,
                                           bool lends, QORPLMReferenceCounts& counts) {
  const Behaviour behaviour{lends, &counts};
  switch (shape) {
    case Shape::kReference:
      return BuildReferenceWithIdentificator(physicalId, false, behaviour);
    case Shape::kOccurrence: {
      const QOROmxSR<QORBaseUnknown> reference =
          BuildReferenceWithIdentificator(physicalId, false, behaviour);
      if (!reference) return {};
      return Build(behaviour, [&](PLMObject& object) { object.BeOccurrenceOf(reference.get()); });
    }
    case Shape::kPlain:
      return Build(behaviour, [](PLMObject&) {});
    case Shape::kReferenceWithoutComponent:
      return BuildReference(false, {}, behaviour);
    case Shape::kComponentWithoutIdentificator:
      return BuildReference(true, {}, behaviour);
    case Shape::kFailingIdentificator:
      return BuildReferenceWithIdentificator(physicalId, true, behaviour);
  }
  return {};
}

}  // namespace QORPLMTestObjects

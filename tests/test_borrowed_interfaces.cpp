// Interfaces lent without a reference: what a lending class answers, what a class that does not
// lend answers instead, and the physical id read where it lies.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "QORIAdpPLMIdentificator.h"
#include "QORIPLMComponent.h"
#include "QORIPLMNavInstance.h"
#include "QORIPLMNavOccurrence.h"
#include "QORIPLMNavReference.h"
#include "QORMetaClass.h"
#include "QOROmxBorrowed.h"
#include "QOROmxSR.h"
#include "QORPLMID.h"
#include "QORPLMObjectFactory.h"
#include "QORPLMTestObjects.h"

namespace {

namespace Factory = QORPLMObjectFactory;
namespace TestObjects = QORPLMTestObjects;
using TestObjects::Shape;

// A borrowed pointer stays in the scope that made it.
static_assert(!std::is_copy_constructible_v<QOROmxBorrowed<QORBaseUnknown>>);
static_assert(!std::is_move_constructible_v<QOROmxBorrowed<QORBaseUnknown>>);
static_assert(!std::is_copy_assignable_v<QOROmxBorrowed<QORBaseUnknown>>);

// Each object is asked for all of these, including ones it lacks, so refusals are compared as well
// as successes.
const IID* const kInterfaces[] = {&QORIPLMNavReference::ClassId(), &QORIPLMNavOccurrence::ClassId(),
                                  &QORIPLMNavInstance::ClassId(), &QORIPLMComponent::ClassId(),
                                  &QORIAdpPLMIdentificator::ClassId()};

// The references `object` holds, read through AddRef and Release.
uint32_t CountOf(QORBaseUnknown* object) {
  // Release answers the count that remains: from n, AddRef makes n+1 and Release returns n. Taking
  // the reference first keeps the object from being destroyed by the reading.
  object->AddRef();
  return object->Release();
}

// Uses QueryInterface as the reference answer: for every lender and interface, lending must give
// the same code and the same pointer, and leave the object's count alone.
TEST(BorrowedInterfaces, ALendingObjectLendsWhatQueryInterfaceAnswers) {
  const QOROmxSR<QORBaseUnknown> target = Factory::MakeReference("T1");
  QORPLMReferenceCounts counts;
  const QOROmxSR<QORBaseUnknown> objects[] = {
      Factory::MakeReference("R1"),
      Factory::MakeOccurrence(target.get()),
      Factory::MakeInstance(target.get()),
      Factory::MakeOccurrenceAndInstance(target.get(), target.get()),
      TestObjects::MakePlainObject(),
      TestObjects::MakeReferenceWithoutComponent(),
      TestObjects::MakeCountedObject(Shape::kReference, "C1", true, counts),
  };
  // Drops what making the object counted, so the comparison at the end covers only the loop below.
  counts = {};
  for (const QOROmxSR<QORBaseUnknown>& object : objects) {
    ASSERT_TRUE(object);
    // The object itself and each of its interfaces lend alike.
    for (const IID* asked : kInterfaces) {
      // Stays null when the object lacks the interface; the loop below then skips it as a lender.
      QOROmxSR<QORBaseUnknown> through;
      (void)object->QueryInterface(*asked, through.put_void());
      for (QORBaseUnknown* lender : {object.get(), through.get()}) {
        if (lender == nullptr) continue;
        SCOPED_TRACE(std::string(object->GetTypeName()) + " / " + lender->GetTypeName());
        for (const IID* iid : kInterfaces) {
          QOROmxSR<QORBaseUnknown> answered;
          const HRESULT asking = lender->QueryInterface(*iid, answered.put_void());
          // Read while `answered` still holds its reference, so both readings include it and only
          // a reference taken by the lending could make them differ.
          const uint32_t before = CountOf(object.get());
          // A non-null start shows that a refusal really writes null, rather than leaving the
          // pointer as it was.
          void* lent = reinterpret_cast<void*>(1);
          EXPECT_EQ(QORLendInterface(lender, *iid, &lent), asking);
          EXPECT_EQ(lent, static_cast<void*>(answered.get()));
          EXPECT_EQ(CountOf(object.get()), before);
        }
      }
    }
  }
  // Asking took references, lending none: each AddRef had its Release.
  EXPECT_EQ(counts.addRefs, counts.releases);
}

// Follows a chain of borrowed pointers, from object to reference to component to identificator,
// and expects no AddRef or Release on the way.
TEST(BorrowedInterfaces, BorrowingFromALendingObjectTakesNoReference) {
  QORPLMReferenceCounts counts;
  const QOROmxSR<QORBaseUnknown> object =
      TestObjects::MakeCountedObject(Shape::kReference, "C1", true, counts);
  ASSERT_TRUE(object);
  counts = {};
  {
    // The place where QORBorrowInterface keeps a reference when the object does not lend. That it
    // stays empty shows the pointer was lent.
    QOROmxSR<QORIPLMNavReference> heldReference;
    const auto reference = QORBorrowInterface<QORIPLMNavReference>(object.get(), heldReference);
    ASSERT_TRUE(reference);
    EXPECT_FALSE(heldReference);
    QOROmxSR<QORIPLMComponent> heldComponent;
    const auto component = QORBorrowInterface<QORIPLMComponent>(reference.get(), heldComponent);
    ASSERT_TRUE(component);
    EXPECT_FALSE(heldComponent);
    QORIAdpPLMIdentificator* identificator = nullptr;
    EXPECT_EQ(component->LendAdpIdentificator(&identificator), S_OK);
    EXPECT_NE(identificator, nullptr);
    QOROmxSR<QORIPLMNavOccurrence> heldOccurrence;
    // An interface the object lacks must be refused without a counted reference too, since the
    // totals below include this call.
    EXPECT_FALSE(QORBorrowInterface<QORIPLMNavOccurrence>(object.get(), heldOccurrence));
  }
  // Checked after the block, so a Release made by a borrowed pointer or a holder on leaving scope
  // would be counted too.
  EXPECT_EQ(counts.addRefs, 0);
  EXPECT_EQ(counts.releases, 0);
}

// The counterpart of the test above: lending is refused with E_NOTIMPL, and QORBorrowInterface
// then gets the interface with one real reference, which the caller's holder owns.
TEST(BorrowedInterfaces, AnObjectThatDoesNotLendIsAskedWithAReference) {
  QORPLMReferenceCounts counts;
  const QOROmxSR<QORBaseUnknown> object =
      TestObjects::MakeCountedObject(Shape::kReference, "C1", false, counts);
  const auto plain = QOROmxSR<QORBaseUnknown>(new QORBaseUnknown());
  ASSERT_TRUE(object && plain);
  for (QORBaseUnknown* notLending : {object.get(), plain.get()}) {
    SCOPED_TRACE(notLending->GetTypeName());
    void* lent = reinterpret_cast<void*>(1);
    // E_NOTIMPL says that the class does not lend at all; a lending class without the interface
    // answers E_NOINTERFACE instead.
    EXPECT_EQ(QORLendInterface(notLending, QORIPLMNavReference::ClassId(), &lent), E_NOTIMPL);
    EXPECT_EQ(lent, nullptr);
  }
  counts = {};
  const long live = QORBaseUnknown::LiveCount();
  {
    // Declared before the borrowed pointer, so it is destroyed after it and the interface stays
    // alive for as long as the pointer can be used.
    QOROmxSR<QORIPLMNavReference> held;
    const auto reference = QORBorrowInterface<QORIPLMNavReference>(object.get(), held);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference.get(), held.get());
    EXPECT_EQ(counts.addRefs, 1);
    QORIAdpPLMIdentificator* identificator = reinterpret_cast<QORIAdpPLMIdentificator*>(1);
    QOROmxSR<QORIPLMComponent> heldComponent;
    // The borrowed pointer is a temporary that ends with this statement; the component's reference
    // lives on in heldComponent.
    EXPECT_EQ(QORBorrowInterface<QORIPLMComponent>(reference.get(), heldComponent)
                  ->LendAdpIdentificator(&identificator),
              E_NOTIMPL);
    EXPECT_EQ(identificator, nullptr);
    // What the object lacks it answers as empty, with nothing held.
    QOROmxSR<QORIPLMNavInstance> heldInstance;
    EXPECT_FALSE(QORBorrowInterface<QORIPLMNavInstance>(object.get(), heldInstance));
    EXPECT_FALSE(heldInstance);
  }
  // The holders went with the block, so each reference taken in it must have been given back by
  // now.
  EXPECT_EQ(counts.addRefs, counts.releases);
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
}

// A class of its own whose lender answers codes that disagree with the pointer.
class OddLender final : public QORBaseUnknown {
 public:
  explicit OddLender(HRESULT answer) : m_answer(answer) {}
  QORMetaClass* GetMetaClass() const override {
    // Made at the first call and never deleted, so one metaclass serves every OddLender until the
    // process ends.
    static QORMetaClass* const meta = new QORMetaClass(
        "OddLender", QORBaseUnknown::MetaObject(), nullptr, "Tests", sizeof(OddLender), &Lend);
    return meta;
  }

 private:
  // Writes the pointer whatever the code, so a failing answer still comes with a non-null pointer.
  // The cast holds because only OddLender's metaclass carries this function.
  static HRESULT Lend(QORBaseUnknown& object, const IID&, void** out) {
    *out = &object;
    return static_cast<OddLender&>(object).m_answer;
  }
  HRESULT m_answer;
};

// The code decides, not the pointer: with E_FAIL the lender still writes the object, yet
// QORLendInterface must pass on E_FAIL and hand out null.
TEST(BorrowedInterfaces, WhatIsLentIsThePointerOfASuccess) {
  struct Case {
    HRESULT answer, expected;
    bool lent;
  };
  for (const Case& c : {Case{S_OK, S_OK, true}, Case{E_FAIL, E_FAIL, false},
                        Case{E_NOTIMPL, E_NOTIMPL, false}}) {
    SCOPED_TRACE(c.answer);
    const auto object = QOROmxSR<QORBaseUnknown>(new OddLender(c.answer));
    ASSERT_TRUE(object);
    void* lent = nullptr;
    EXPECT_EQ(QORLendInterface(object.get(), QORIPLMNavReference::ClassId(), &lent), c.expected);
    EXPECT_EQ(lent, c.lent ? object.get() : nullptr);
  }
  // A null object and a null place for the answer are both refused with E_INVALIDARG before any
  // lender could help.
  void* lent = nullptr;
  EXPECT_EQ(QORLendInterface(nullptr, QORIPLMNavReference::ClassId(), &lent), E_INVALIDARG);
  const auto object = QOROmxSR<QORBaseUnknown>(new OddLender(S_OK));
  EXPECT_EQ(QORLendInterface(object.get(), QORIPLMNavReference::ClassId(), nullptr), E_INVALIDARG);
}

// A lender that says S_OK and lends nothing has no such interface.
TEST(BorrowedInterfaces, ASuccessWithoutAPointerIsNoInterface) {
  class EmptyLender final : public QORBaseUnknown {
   public:
    QORMetaClass* GetMetaClass() const override {
      static QORMetaClass* const meta =
          new QORMetaClass("EmptyLender", QORBaseUnknown::MetaObject(), nullptr, "Tests",
                           sizeof(EmptyLender), [](QORBaseUnknown&, const IID&, void** out) {
                             *out = nullptr;
                             // Success with a null pointer, which QORLendInterface must turn into
                             // E_NOINTERFACE so that callers can rely on S_OK meaning a usable
                             // pointer.
                             return S_OK;
                           });
      return meta;
    }
  };
  const auto object = QOROmxSR<QORBaseUnknown>(new EmptyLender());
  ASSERT_TRUE(object);
  void* lent = reinterpret_cast<void*>(1);
  EXPECT_EQ(QORLendInterface(object.get(), QORIPLMNavReference::ClassId(), &lent), E_NOINTERFACE);
  EXPECT_EQ(lent, nullptr);
}

// Runs each case twice, with an identificator that lends its text and with one that only copies it
// out. The codes must be the same both ways; only where the viewed text lies may differ.
TEST(BorrowedInterfaces, ThePhysicalIdIsViewedWhereItLiesOrCopied) {
  struct Case {
    const char* name;
    Shape shape;
    const char* id;
    HRESULT expected;
  };
  const Case cases[] = {
      {"physical id", Shape::kReference, "AB12", S_OK},
      {"no physical id", Shape::kReference, "", S_OK},
      {"not a physical id", Shape::kReference, "A B", E_FAIL},
      {"a control character", Shape::kReference, "AB\t12", E_FAIL},
      {"failing identificator", Shape::kFailingIdentificator, "AB12", E_FAIL},
  };
  for (const bool lends : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (lends ? ", lent" : ", copied"));
      QORPLMReferenceCounts counts;
      const QOROmxSR<QORBaseUnknown> object = TestObjects::MakeCountedObject(c.shape, c.id, lends, counts);
      ASSERT_TRUE(object);
      QOROmxSR<QORIPLMComponent> component;
      (void)object->QueryInterface(QORIPLMComponent::ClassId(), component.put_void());
      ASSERT_TRUE(component);
      QOROmxSR<QORIAdpPLMIdentificator> identificator;
      ASSERT_EQ(component->GetAdpIdentificator(identificator.put()), S_OK);
      QORUnicodeString copy;
      // Starts non-empty so that a failure has to clear it; a stale id would otherwise pass for an
      // answer.
      std::string_view id = "before";
      EXPECT_EQ(QORPLMID::ViewPhysicalIdOf(identificator.get(), copy, id), c.expected);
      // The view and the identifier agree on every identificator.
      QORPLMID made;
      // Reads the same identificator by the other route, so the two ways of validating an id
      // cannot drift apart unnoticed.
      EXPECT_EQ(QORPLMID::GetPLMIDFromAdpIdentificator(identificator.get(), made), c.expected);
      if (FAILED(c.expected)) {
        EXPECT_TRUE(id.empty());
        // After a failure neither the copy nor the made identifier is looked at; only the emptied
        // view is promised.
        continue;
      }
      EXPECT_EQ(id, c.id);
      EXPECT_EQ(made.GetPhysicalId().ToString().View(), id);
      // Only the text of an identificator that keeps none is copied.
      EXPECT_EQ(copy.View(), lends ? std::string_view() : id);
      if (!lends && !id.empty()) {
        // Compares addresses, as equal text alone would not show that the view lies in `copy`.
        EXPECT_EQ(id.data(), copy.View().data());
      }
    }
  }
  QORUnicodeString copy;
  std::string_view id = "before";
  // A null identificator is an ordinary failure here, E_FAIL with the view emptied, unlike the
  // E_INVALIDARG that QORLendInterface gives for a null object.
  EXPECT_EQ(QORPLMID::ViewPhysicalIdOf(nullptr, copy, id), E_FAIL);
  EXPECT_TRUE(id.empty());
}

}  // namespace

// PLM identifiers and the PLM objects of the in-memory session.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AllocationFixture.h"
#include "QORAllocationHooks.h"
#include "QORIAdpPLMIdentificator.h"
#include "QORIPLMComponent.h"
#include "QORIPLMNavInstance.h"
#include "QORIPLMNavOccurrence.h"
#include "QORIPLMNavReference.h"
#include "QOROmxSR.h"
#include "QORPLMID.h"
#include "QORPLMID_Any.h"
#include "QORPLMObjectFactory.h"
#include "QORPLMTestObjects.h"

namespace {

namespace Factory = QORPLMObjectFactory;
namespace TestObjects = QORPLMTestObjects;

// Asks the object for the interface T and hands back an owning pointer. The result code is dropped
// because an empty pointer already says that the object does not answer T, so callers must test
// the pointer before using it. The object itself must not be null, since it is dereferenced here.
template <class T>
QOROmxSR<T> Query(QORBaseUnknown* object) {
  QOROmxSR<T> out;
  (void)object->QueryInterface(T::ClassId(), out.put_void());
  return out;
}

// The identifier of a reference, reached the way the version service reaches it.
HRESULT IdentifierOf(QORBaseUnknown* reference, QORPLMID& id) {
  const QOROmxSR<QORIPLMComponent> component = Query<QORIPLMComponent>(reference);
  // An object with no component interface stops here with a code of its own, which keeps it apart
  // from the E_FAIL that the later steps can give.
  if (!component) return E_NOINTERFACE;
  QOROmxSR<QORIAdpPLMIdentificator> identificator;
  const HRESULT hr = component->GetAdpIdentificator(identificator.put());
  if (FAILED(hr)) return hr;
  // The result is handed on unchanged, so a caller sees a failed conversion just as it sees a
  // failed GetAdpIdentificator.
  return QORPLMID::GetPLMIDFromAdpIdentificator(identificator.get(), id);
}

// Gives "(none)" when no identifier can be had. That differs from an empty string, which is what a
// reference with no physical id yields, because its lookup succeeds.
std::string PhysicalIdOf(QORBaseUnknown* reference) {
  QORPLMID id;
  if (FAILED(IdentifierOf(reference, id))) return "(none)";
  return id.GetPhysicalId().ToString().Str();
}

// Follows an occurrence to its reference. The object must answer QORIPLMNavOccurrence, as the
// queried pointer is used without a test. The result code is dropped, so a failed navigation shows
// as an empty pointer. The temporary interface lives until the end of the statement, long enough
// for the call.
QOROmxSR<QORIPLMNavReference> OccurrenceReference(QORBaseUnknown* object) {
  QOROmxSR<QORIPLMNavReference> reference;
  (void)Query<QORIPLMNavOccurrence>(object)->GetReference(reference.put());
  return reference;
}

// The same step for an instance, under the same precondition, but through GetReferenceInstanceOf.
// An object that is both can therefore lead to two different references.
QOROmxSR<QORIPLMNavReference> InstanceReference(QORBaseUnknown* object) {
  QOROmxSR<QORIPLMNavReference> reference;
  (void)Query<QORIPLMNavInstance>(object)->GetReferenceInstanceOf(reference.put());
  return reference;
}

TEST(PLMIDAny, FromStringAcceptsPrintableText) {
  // The fourth text holds the two bytes C3 A9, both above 0x7F. It must pass and come back
  // unchanged like the plain ASCII ones.
  for (const char* text : {"AB12CD34", "a", "0000-ffff.x_y", "caf\xC3\xA9", "~!@#"}) {
    SCOPED_TRACE(text);
    QORPLMID_Any id;
    EXPECT_EQ(id.FromString(text), S_OK);
    EXPECT_EQ(id.ToString(), QORUnicodeString(text));
  }
}

// Ids are checked several bytes at a time: a refused byte is found wherever it lies, at every
// length, and bytes from 0x80 on pass.
TEST(PLMIDAny, FromStringFindsARefusedByteAnywhere) {
  for (std::size_t length = 1; length <= 40; ++length) {
    // The filler byte has its high bit set, so each refused byte is looked for among neighbours
    // that a check of several bytes at once could easily misjudge.
    const std::string plain(length, '\xE9');
    QORPLMID_Any id;
    // The unchanged filler has to pass first. Only then can the refusals below be put down to the
    // one byte that was replaced.
    EXPECT_EQ(id.FromString(std::string_view(plain)), S_OK) << length;
    for (std::size_t at = 0; at < length; ++at) {
      // These are the blank, a control character, DEL at 0x7F and the NUL byte. With length 3 and
      // position 1, for example, the text is E9, the refused byte, E9.
      for (const char refused : {' ', '\x01', '\x7F', '\0'}) {
        std::string text = plain;
        text[at] = refused;
        // The view carries its length, so a NUL in the middle is part of the text being checked
        // and does not end it.
        EXPECT_EQ(id.FromString(std::string_view(text)), E_INVALIDARG)
            << length << " " << at << " " << static_cast<int>(refused);
      }
    }
  }
}

TEST(PLMIDAny, FromStringRefusesEmptyTextBlanksAndControls) {
  // The last entry gives its length of 3 explicitly, because a string built from the bare literal
  // would stop at the NUL and become a valid "A".
  const std::string cases[] = {"", " ", "AB 12", " AB", "AB\t", "AB\n", "A\x01", "A\x7F",
                               std::string("A\0B", 3)};
  for (const std::string& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    QORPLMID_Any id;
    // The id starts with a valid value so that the check after the refusal can show that a failed
    // FromString leaves the earlier value in place.
    ASSERT_EQ(id.FromString("kept"), S_OK);
    EXPECT_EQ(id.FromString(QORUnicodeString(std::string_view(text))), E_INVALIDARG);
    EXPECT_EQ(id.ToString(), QORUnicodeString("kept"));
  }
}

TEST(PLMID, QueryByPhysicalIdCarriesTheId) {
  QORPLMID_Any physicalId;
  ASSERT_EQ(physicalId.FromString("AB12"), S_OK);
  const QORPLMID id = QORAdpQueryPLMIDByPhysicalId(physicalId);
  EXPECT_EQ(id.GetPhysicalId(), physicalId);
  // Two separately queried ids compare equal by value, while a default id, whose physical id is
  // empty, equals neither.
  EXPECT_EQ(id, QORAdpQueryPLMIDByPhysicalId(physicalId));
  EXPECT_FALSE(id == QORPLMID());
  EXPECT_TRUE(QORPLMID().GetPhysicalId().ToString().IsEmpty());
}

TEST(PLMID, FromIdentificator) {
  struct Case {
    const char* name;
    // Each object is made only when its case runs, so a failure while making it is reported under
    // that case's name.
    std::function<QOROmxSR<QORBaseUnknown>()> make;
    HRESULT expected;
    // The text expected after the call. It is empty for the failing cases too, since the id starts
    // out empty and a failure must not leave part of a value in it.
    const char* physicalId;
  };
  // A missing physical id is a success with an empty id. "A B" holds a blank, which FromString
  // refuses, and the conversion reports that as E_FAIL and not as E_INVALIDARG.
  const Case cases[] = {
      {"reference", [] { return Factory::MakeReference("AB12"); }, S_OK, "AB12"},
      {"no physical id", [] { return Factory::MakeReference(""); }, S_OK, ""},
      {"failing identificator", &TestObjects::MakeReferenceWithFailingIdentificator, E_FAIL, ""},
      {"not a physical id", [] { return Factory::MakeReference("A B"); }, E_FAIL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QOROmxSR<QORBaseUnknown> reference = c.make();
    ASSERT_TRUE(reference);
    QORPLMID id;
    EXPECT_EQ(IdentifierOf(reference.get(), id), c.expected);
    EXPECT_EQ(id.GetPhysicalId().ToString(), QORUnicodeString(c.physicalId));
  }
  QORPLMID id;
  EXPECT_EQ(QORPLMID::GetPLMIDFromAdpIdentificator(nullptr, id), E_FAIL);
}

TEST(PLMObjectFactory, EachObjectAnswersItsInterfaces) {
  // The lambdas below capture this pointer by reference, so it has to outlive the loop that calls
  // them.
  const QOROmxSR<QORBaseUnknown> target = Factory::MakeReference("T1");
  struct Case {
    const char* name;
    std::function<QOROmxSR<QORBaseUnknown>()> make;
    // Whether the object is expected to answer each of the four interfaces. The false entries
    // matter as much as the true ones.
    bool reference, component, occurrence, instance;
  };
  const Case cases[] = {
      {"reference", [] { return Factory::MakeReference("R1"); }, true, true, false, false},
      {"occurrence", [&] { return Factory::MakeOccurrence(target.get()); }, false, false, true,
       false},
      {"instance", [&] { return Factory::MakeInstance(target.get()); }, false, false, false, true},
      {"occurrence and instance",
       [&] { return Factory::MakeOccurrenceAndInstance(target.get(), target.get()); }, false,
       false, true, true},
      {"plain", &TestObjects::MakePlainObject, false, false, false, false},
      {"reference without component", &TestObjects::MakeReferenceWithoutComponent, true, false, false,
       false},
      {"component without identificator", &TestObjects::MakeComponentWithoutIdentificator, true, true,
       false, false},
      {"failing identificator", &TestObjects::MakeReferenceWithFailingIdentificator, true, true, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QOROmxSR<QORBaseUnknown> object = c.make();
    ASSERT_TRUE(object);
    EXPECT_EQ(static_cast<bool>(Query<QORIPLMNavReference>(object.get())), c.reference);
    EXPECT_EQ(static_cast<bool>(Query<QORIPLMComponent>(object.get())), c.component);
    EXPECT_EQ(static_cast<bool>(Query<QORIPLMNavOccurrence>(object.get())), c.occurrence);
    EXPECT_EQ(static_cast<bool>(Query<QORIPLMNavInstance>(object.get())), c.instance);
    // The query by name returns a bare pointer, which Adopt takes over. It has to agree with the
    // typed query on whether the interface is there.
    const QOROmxSR<QORBaseUnknown> named =
        QOROmxSR<QORBaseUnknown>::Adopt(object->QueryInterface("QORIPLMNavReference"));
    EXPECT_EQ(static_cast<bool>(named), c.reference);
    // Every object is at least a QORBaseUnknown, and answers as itself.
    EXPECT_EQ(QOROmxSR<QORBaseUnknown>::Adopt(object->QueryInterface("QORBaseUnknown")).get(),
              object.get());
  }
}

TEST(PLMObjectFactory, InterfacesAreOneObject) {
  const QOROmxSR<QORBaseUnknown> object = Factory::MakeReference("R1");
  const QOROmxSR<QORIPLMNavReference> reference = Query<QORIPLMNavReference>(object.get());
  ASSERT_TRUE(reference);
  EXPECT_STREQ(reference->GetTypeName(), "QORIPLMNavReference");
  // Both pointers must report the same implementation, although the interface gives its own type
  // name.
  EXPECT_EQ(reference->GetImpl(), object->GetImpl());
  // From one interface to another, and back to the object itself.
  const QOROmxSR<QORIPLMComponent> component = Query<QORIPLMComponent>(reference.get());
  ASSERT_TRUE(component);
  // Going through the component must end at the very same interface pointer, so callers may
  // compare these pointers for identity.
  EXPECT_EQ(Query<QORIPLMNavReference>(component.get()).get(), reference.get());
  EXPECT_EQ(QOROmxSR<QORBaseUnknown>::Adopt(component->QueryInterface("QORIPLMNavReference")).get(),
            reference.get());
  EXPECT_EQ(PhysicalIdOf(component.get()), "R1");
}

TEST(PLMObjectFactory, NavigationLeadsToTheReference) {
  const QOROmxSR<QORBaseUnknown> first = Factory::MakeReference("FIRST");
  const QOROmxSR<QORBaseUnknown> second = Factory::MakeReference("SECOND");
  const QOROmxSR<QORBaseUnknown> occurrence = Factory::MakeOccurrence(first.get());
  const QOROmxSR<QORBaseUnknown> instance = Factory::MakeInstance(second.get());
  // The two targets differ on purpose. If the occurrence and instance paths were swapped, the
  // results would read SECOND and FIRST.
  const QOROmxSR<QORBaseUnknown> both = Factory::MakeOccurrenceAndInstance(first.get(), second.get());

  EXPECT_EQ(PhysicalIdOf(OccurrenceReference(occurrence.get()).get()), "FIRST");
  EXPECT_EQ(PhysicalIdOf(InstanceReference(instance.get()).get()), "SECOND");
  EXPECT_EQ(PhysicalIdOf(OccurrenceReference(both.get()).get()), "FIRST");
  EXPECT_EQ(PhysicalIdOf(InstanceReference(both.get()).get()), "SECOND");

  // A null target does not stop the object from being made. It answers its interface and simply
  // leads nowhere.
  for (const QOROmxSR<QORBaseUnknown>& nowhere :
       {Factory::MakeOccurrence(nullptr), Factory::MakeOccurrenceAndInstance(nullptr, nullptr)}) {
    EXPECT_FALSE(OccurrenceReference(nowhere.get()));
  }
  EXPECT_FALSE(InstanceReference(Factory::MakeInstance(nullptr).get()));
  // Leading to an object that is no reference gives no reference either.
  const QOROmxSR<QORBaseUnknown> plain = TestObjects::MakePlainObject();
  EXPECT_FALSE(OccurrenceReference(Factory::MakeOccurrence(plain.get()).get()));
}

TEST(PLMObjectFactory, ComponentWithoutIdentificatorGivesNone) {
  const QOROmxSR<QORBaseUnknown> object = TestObjects::MakeComponentWithoutIdentificator();
  // A bare pointer is used to look at the output itself, which must still be null after the
  // failure.
  QORIAdpPLMIdentificator* identificator = nullptr;
  EXPECT_TRUE(FAILED(Query<QORIPLMComponent>(object.get())->GetAdpIdentificator(&identificator)));
  EXPECT_EQ(identificator, nullptr);
}

TEST(PLMObjectFactory, AnyInterfaceKeepsTheObjectAlive) {
  // The count is compared with this starting value and not with zero, so objects alive before the
  // test do not disturb it.
  const long live = QORBaseUnknown::LiveCount();
  // Both are declared outside the block so that they outlive the pointers through which the
  // objects were made.
  QOROmxSR<QORIPLMNavReference> kept;
  QOROmxSR<QORIPLMNavOccurrence> occurrence;
  {
    const QOROmxSR<QORBaseUnknown> reference = Factory::MakeReference("R1");
    const QOROmxSR<QORBaseUnknown> object = Factory::MakeOccurrence(reference.get());
    occurrence = Query<QORIPLMNavOccurrence>(object.get());
  }
  // The occurrence holds its reference; the caller holds only the occurrence's interface.
  EXPECT_GT(QORBaseUnknown::LiveCount(), live);
  ASSERT_EQ(occurrence->GetReference(kept.put()), S_OK);
  // The occurrence is let go before the id is read, which leaves the kept interface as the only
  // owner the test still has for the reference.
  occurrence.Reset();
  EXPECT_EQ(PhysicalIdOf(kept.get()), "R1");
  kept.Reset();
  // A reference count left too high anywhere on this path would keep an object alive and show
  // here.
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
}

TEST_F(AllocationTest, FailedAllocationLeavesNothingBehind) {
  // With 1 the first allocation fails. With 2 one allocation has already succeeded, so what it
  // made must be released again for the live count to match.
  for (long k : {1L, 2L}) {
    SCOPED_TRACE(k);
    const long live = QORBaseUnknown::LiveCount();
    QORAllocationHooks::FailAllocationNumber(k);
    EXPECT_FALSE(Factory::MakeReference("R1"));
    EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
  }
  QORAllocationHooks::FailAllocationNumber(1);
  EXPECT_FALSE(TestObjects::MakePlainObject());
}

}  // namespace

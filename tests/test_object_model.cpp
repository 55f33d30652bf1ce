// The object model: counting, identity, the allocator's hooks, the meta-class guard, the
// dictionary and component creation, ToCreateBOA and the module loader.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AllocationFixture.h"
#include "QORAllocationHooks.h"
#include "QORBaseUnknown.h"
#include "QORComponentFunctions.h"
#include "QORFillDictionary.h"
#include "QORIPLMNavReference.h"
#include "QORMetaClass.h"
#include "QORMetaObjectCounter.h"
#include "QORMetaObjectServices.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"
#include "QORToCreateBOA.h"

namespace {

constexpr IID kIID_QORITestGadget = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01}};
// Differs from the identifier above in the last byte only, so a comparison that stops early would
// take one for the other.
constexpr IID kIID_Unregistered = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02}};

// Read through the meta-class, which must therefore have an identifier; IsAKindOfWalksTheParents
// asserts that it does.
const IID& BaseIID() { return *QORBaseUnknown::MetaObject()->GetIID(); }

class QORITestGadget : public QORBaseUnknown {
 public:
  static const IID& ClassId() { return kIID_QORITestGadget; }
  static QORMetaClass* MetaObject() {
    // A function's static is made at the first call, even when threads race for it. The base's
    // MetaObject() is evaluated as an argument, so the parent exists before this meta-class does.
    static QORMetaClass meta("QORITestGadget", QORBaseUnknown::MetaObject(), &ClassId(),
                             "QORTests", 0);
    return &meta;
  }
};

// A module's meta-class cache: the first read takes no lock; the guard makes sure the
// meta-class is made once.
class MetaClassCache {
 public:
  // Only the pointer to the name is kept, so the text must outlive the cache; the callers here
  // pass literals.
  MetaClassCache(const char* className, std::size_t instanceSize)
      : m_className(className), m_instanceSize(instanceSize) {}

  QORMetaClass* Get() {
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the finished meta-class behind it.
    if (QORMetaClass* meta = m_meta.load(std::memory_order_acquire)) return meta;
    vzt::internal::om_guard guard;
    // The second look is needed because several threads can find null above and then queue at the
    // guard. Without it each of them would retrieve the meta-class again.
    if (m_meta.load(std::memory_order_relaxed) == nullptr) {
      m_meta.store(vzt::internal::fct_RetrieveMetaObject(
                       m_className, ENUMTypeOfClass_Implementation, QORITestGadget::MetaObject(),
                       "QORNull", "QORTests", m_instanceSize),
                   std::memory_order_release);
    }
    // The guard is still held here, so a relaxed load is enough.
    return m_meta.load(std::memory_order_relaxed);
  }

 private:
  const char* m_className;
  std::size_t m_instanceSize;
  std::atomic<QORMetaClass*> m_meta{nullptr};
};

class TestGadget : public QORITestGadget {
 public:
  // The cache is a static of this function, made at first use, so it does not depend on the order
  // in which globals are set up.
  static MetaClassCache& Meta() {
    static MetaClassCache cache("TestGadget", sizeof(TestGadget));
    return cache;
  }
  QORMetaClass* GetMetaClass() const override { return Meta().Get(); }
};

// Registered with an interface function that never gives an interface.
class BrokenGadget final : public TestGadget {
 public:
  // Hides TestGadget::Meta(), which would otherwise be found here and answer with the meta-class
  // of TestGadget.
  static MetaClassCache& Meta() {
    static MetaClassCache cache("BrokenGadget", sizeof(BrokenGadget));
    return cache;
  }
  QORMetaClass* GetMetaClass() const override { return Meta().Get(); }
};

// Handed to ToCreateBOA where an object is expected to be given already, so that a missing one
// leads to null and not to a new object.
QORBaseUnknown* NoCreation() { return nullptr; }
// The component allocator answers null when an allocation is made to fail, so the result can be
// null and the caller must check it.
QORBaseUnknown* CreateTestGadget() { return new TestGadget(); }
QORBaseUnknown* CreateBrokenGadget() { return new BrokenGadget(); }

// With NoCreation behind it, this function can only answer for the object it receives; creating
// one is left to the separately registered creation function.
IUnknown* TestGadgetInterface(QORBaseUnknown* object, QORBaseUnknown* outer) {
  return ToCreateBOA(object, outer, TestGadget::Meta().Get(), QORITestGadget::ClassId(),
                     &NoCreation);
}
IUnknown* NoInterface(QORBaseUnknown*, QORBaseUnknown*) { return nullptr; }

// The dictionary lives for the process, so the test classes are entered once.
void RegisterTestClasses() {
  // The static's initialiser runs once however often SetUp calls this. TestGadget must be entered
  // before BrokenGadget: both implement the same interface, and FindsTheFirstClassOfAnInterface
  // expects TestGadget.
  static const bool registered = [] {
    EXPECT_EQ(QORFillDictionary::Register(TestGadget::Meta().Get(), QORITestGadget::MetaObject(),
                                          &TestGadgetInterface, nullptr, 1),
              S_OK);
    EXPECT_EQ(QORFillDictionary::RegisterFunctionCreation("TestGadget", &CreateTestGadget), S_OK);
    EXPECT_EQ(QORFillDictionary::Register(BrokenGadget::Meta().Get(), QORITestGadget::MetaObject(),
                                          &NoInterface, nullptr, 1),
              S_OK);
    EXPECT_EQ(QORFillDictionary::RegisterFunctionCreation("BrokenGadget", &CreateBrokenGadget),
              S_OK);
    return true;
  }();
  (void)registered;
}

// ---- Counting and identity

TEST(BaseUnknown, CountsReferencesAndDeletesAtTheLastRelease) {
  // The counter covers the whole process, so the test compares with its starting value and not
  // with zero.
  const long live = QORBaseUnknown::LiveCount();
  QORBaseUnknown* gadget = new TestGadget();
  ASSERT_NE(gadget, nullptr);
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live + 1);
  // A new object starts with no reference, so the first AddRef answers 1. An object that nobody
  // references is not deleted until a Release brings it back to 0.
  EXPECT_EQ(gadget->AddRef(), 1u);
  EXPECT_EQ(gadget->AddRef(), 2u);
  EXPECT_EQ(gadget->Release(), 1u);
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live + 1);
  // The last Release deletes the object, so gadget must not be used after this line.
  EXPECT_EQ(gadget->Release(), 0u);
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
}

TEST(BaseUnknown, ProcessLifetimeObjectsAreNotCountedOnce) {
  // Marked twice on purpose: if each mark took one off the live count, it would end one below the
  // starting value.
  class Singleton final : public QORBaseUnknown {
   public:
    Singleton() {
      MarkProcessLifetime();
      MarkProcessLifetime();
    }
  };
  const long live = QORBaseUnknown::LiveCount();
  QORBaseUnknown* singleton = new Singleton();
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
  // No reference was ever taken, so plain delete is used. The destructor must not take the object
  // off the count a second time.
  delete singleton;
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
}

TEST(BaseUnknown, QueryInterfaceByIdentifier) {
  struct Case {
    const char* name;
    const IID* iid;
    bool supported;
  };
  const Case cases[] = {
      {"own interface", &QORITestGadget::ClassId(), true},
      {"base interface", &BaseIID(), true},
      {"unrelated interface", &QORIPLMNavReference::ClassId(), false},
  };
  // The holder takes the first reference, so the count is 1 before each row.
  const QOROmxSR<QORBaseUnknown> gadget(new TestGadget());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with its own address, a value that is not null, so finding null after a refusal
    // proves that the call has written it.
    void* out = &out;
    const HRESULT hr = gadget->QueryInterface(*c.iid, &out);
    if (!c.supported) {
      EXPECT_EQ(hr, E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
      continue;
    }
    EXPECT_EQ(hr, S_OK);
    ASSERT_EQ(out, gadget.get());
    // The answer carries a reference of its own: the holder's one is left.
    EXPECT_EQ(static_cast<QORBaseUnknown*>(out)->Release(), 1u);
  }
  // Without a place for the answer the call must refuse, even though the interface itself is
  // supported.
  EXPECT_EQ(gadget->QueryInterface(QORITestGadget::ClassId(), nullptr), E_INVALIDARG);
}

TEST(BaseUnknown, QueryInterfaceByName) {
  struct Case {
    const char* name;
    bool supported;
  };
  const Case cases[] = {
      {"TestGadget", true},          {"QORITestGadget", true}, {"QORBaseUnknown", true},
      {"QORIPLMNavReference", false}, {"", false},             {nullptr, false},
  };
  const QOROmxSR<QORBaseUnknown> gadget(new TestGadget());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    // The form that takes a name returns the object directly and has no error code: null stands
    // for an unknown, empty or null name alike.
    QORBaseUnknown* found = gadget->QueryInterface(c.name);
    if (!c.supported) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_EQ(found, gadget.get());
    // The query raised the count from 1 to 2, and this gives that reference back, leaving the
    // holder's.
    EXPECT_EQ(found->Release(), 1u);
  }
}

TEST(BaseUnknown, MetaOperationsFollowTheMetaClass) {
  const QOROmxSR<QORBaseUnknown> gadget(new TestGadget());
  QORMetaClass* meta = gadget->GetMetaClass();
  EXPECT_EQ(gadget->GetMetaClass(), meta);
  EXPECT_STREQ(gadget->GetTypeName(), "TestGadget");
  // The object must pass the question on to its meta-class, so both have to agree, also for a name
  // that neither knows.
  for (const char* name : {"TestGadget", "QORITestGadget", "QORBaseUnknown", "Other"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(gadget->IsAKindOf(name), meta->IsAKindOf(name));
  }
  EXPECT_EQ(gadget->GetImpl(), gadget.get());
  EXPECT_EQ(gadget->IsNull(), 0);
  EXPECT_EQ(gadget->IsEqual(gadget.get()), 1);
  // A second object of the same class shows that IsEqual compares identity and not kind.
  const QOROmxSR<QORBaseUnknown> other(new TestGadget());
  EXPECT_EQ(gadget->IsEqual(other.get()), 0);
  unsigned count = 0;
  EXPECT_EQ(gadget->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(gadget->GetTypeInfo(0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(gadget->GetIDsOfNames(BaseIID(), nullptr, 0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(gadget->Invoke(0, BaseIID(), 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(gadget->ChangeComponentState(1), E_NOTIMPL);
}

TEST(BaseUnknown, PlainObjectIsItsOwnBaseClass) {
  // QORBaseUnknown can be made on its own; nothing overrides GetMetaClass here, so the base's
  // meta-class has to answer.
  const QOROmxSR<QORBaseUnknown> plain(new QORBaseUnknown());
  EXPECT_EQ(plain->GetMetaClass(), QORBaseUnknown::MetaObject());
  EXPECT_STREQ(plain->GetTypeName(), "QORBaseUnknown");
  EXPECT_EQ(plain->IsAKindOf("QORITestGadget"), 0);
}

TEST(MetaClass, IsAKindOfWalksTheParents) {
  QORMetaClass* base = QORBaseUnknown::MetaObject();
  QORMetaClass* gadget = TestGadget::Meta().Get();
  EXPECT_EQ(gadget->GetParent(), QORITestGadget::MetaObject());
  // An implementation class carries no identifier, only its interfaces do. Code that reads
  // GetIID() must expect null.
  EXPECT_EQ(gadget->GetIID(), nullptr);
  ASSERT_NE(base->GetIID(), nullptr);
  EXPECT_FALSE(*base->GetIID() == QORITestGadget::ClassId());

  // Implementation classes have no identifier: their rows ask by name only.
  struct Case {
    const QORMetaClass* meta;
    const char* name;
    const IID* iid;
    int expected;
  };
  // The fourth row turns the question round: the walk goes from a class up to its parents, so the
  // base is not a kind of the interface derived from it. In the last row BrokenGadget derives from
  // TestGadget and is likewise not found from there.
  const Case cases[] = {
      {gadget, "TestGadget", nullptr, 1},
      {gadget, "QORITestGadget", &QORITestGadget::ClassId(), 1},
      {gadget, "QORBaseUnknown", base->GetIID(), 1},
      {base, "QORITestGadget", &QORITestGadget::ClassId(), 0},
      {gadget, "BrokenGadget", &QORIPLMNavReference::ClassId(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.meta->GetTypeName()) + " / " + c.name);
    EXPECT_EQ(c.meta->IsAKindOf(c.name), c.expected);
    if (c.iid != nullptr) {
      EXPECT_EQ(c.meta->IsAKindOf(*c.iid), c.expected);
    }
  }
  // The cast states that the question by name is meant, not the one by identifier.
  EXPECT_EQ(gadget->IsAKindOf(static_cast<const char*>(nullptr)), 0);
}

TEST(MetaClass, ManyThreadsMakeOneMetaClass) {
  // A fresh local cache, so that no earlier test can have filled it and each thread may meet the
  // empty state.
  MetaClassCache cache("RacedGadget", sizeof(TestGadget));
  // The counter runs for the whole process, so only its growth during the race is checked.
  const long before = QORMetaObjectCounter::RetrieveMetaObjectCallCount();
  constexpr int kThreads = 16;
  // A starting gate: each thread counts it down and then waits for 0, so that all 16 reach Get()
  // at nearly the same time. Without it the first thread could finish before the last one starts.
  std::atomic<int> waiting{kThreads};
  std::vector<QORMetaClass*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // i is captured by value because the loop goes on changing it. Each thread writes a slot of
    // its own, so the vector needs no lock, and it is read only after the joins.
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      seen[static_cast<std::size_t>(i)] = cache.Get();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(QORMetaObjectCounter::RetrieveMetaObjectCallCount() - before, 1);
  ASSERT_NE(seen[0], nullptr);
  // A set keeps equal pointers once, so size 1 means that all threads were given the same
  // meta-class.
  EXPECT_EQ(std::set<QORMetaClass*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_STREQ(seen[0]->GetTypeName(), "RacedGadget");
  EXPECT_EQ(seen[0]->GetInstanceSize(), sizeof(TestGadget));
}

TEST(MetaClass, GuardIsRecursive) {
  vzt::internal::om_guard outer;
  // A guard that could not be taken twice by one thread would hang here. fct_RetrieveMetaObject is
  // then called with it held, as MetaClassCache::Get does.
  vzt::internal::om_guard inner;
  EXPECT_NE(vzt::internal::fct_RetrieveMetaObject("Nested", ENUMTypeOfClass_Implementation,
                                                  nullptr, "QORNull", "QORTests", 0),
            nullptr);
}

// ---- The component allocator

TEST_F(AllocationTest, FailsTheChosenAllocationOnly) {
  // k is the number of the allocation to fail, counted from the moment it is set; made lists which
  // of the three following ones succeed.
  struct Case {
    long k;
    std::vector<bool> made;
  };
  // 0 switches the failure off. With k = 3 the first two allocations succeed and the third gives
  // null; with k = 1 the failure is used up at once and the next two succeed.
  const Case cases[] = {
      {0, {true, true, true}},
      {1, {false, true, true}},
      {3, {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    QORAllocationHooks::FailAllocationNumber(c.k);
    for (std::size_t i = 0; i < c.made.size(); ++i) {
      const long before = QORAllocationHooks::AllocationCount();
      // The holder frees its gadget at the end of each pass. A failed allocation leaves it empty,
      // and no exception is thrown.
      const QOROmxSR<QORBaseUnknown> gadget(new TestGadget());
      EXPECT_EQ(static_cast<bool>(gadget), c.made[i]) << "allocation " << i + 1;
      // A refused allocation is not counted, so the count grows by 1 or stays as it was.
      EXPECT_EQ(QORAllocationHooks::AllocationCount() - before, c.made[i] ? 1 : 0);
    }
  }
}

TEST_F(AllocationTest, FailsEveryAllocationUntilSwitchedOff) {
  QORAllocationHooks::FailAllAllocations(true);
  // Nothing is leaked by the bare new, as null is expected each time.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(new TestGadget(), nullptr);
  QORAllocationHooks::FailAllAllocations(false);
  EXPECT_TRUE(QOROmxSR<QORBaseUnknown>(new TestGadget()));
}

TEST_F(AllocationTest, ExactlyOneOfManyThreadsAllocationsFails) {
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  // The threads make 8 * 50 = 400 allocations together and number 200 is to fail, well inside the
  // run. Which thread meets it is open, so only the total of failures is checked.
  QORAllocationHooks::FailAllocationNumber(kThreads * kEach / 2);
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        // The holder is a temporary, so a gadget that was made is freed again within this
        // statement.
        if (!QOROmxSR<QORBaseUnknown>(new TestGadget())) failed.fetch_add(1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failed.load(), 1);
}

TEST(NullPointerAssertion, UsingAnEmptyHolderEndsTheProcess) {
  // This style runs the test program anew for the dying part instead of only forking, which
  // matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        QOROmxSR<QORBaseUnknown> empty;
        empty->AddRef();
      },
      "empty reference");
}

// ---- ToCreateBOA

TEST(ToCreateBOA, AnswersTheObjectWhenItIsAKindOfTheInterface) {
  QORMetaClass* meta = TestGadget::Meta().Get();
  const QOROmxSR<QORBaseUnknown> gadget(new TestGadget());

  // The answer comes with a reference of its own, which Adopt takes over without adding another.
  QOROmxSR<IUnknown> same = QOROmxSR<IUnknown>::Adopt(
      ToCreateBOA(gadget.get(), nullptr, meta, QORITestGadget::ClassId(), &NoCreation));
  EXPECT_EQ(same.get(), gadget.get());
  same.Reset();
  // AddRef and Release are used as a pair to read the count: 2 and then 1 mean that only the
  // reference of gadget is left once the answer is reset.
  EXPECT_EQ(gadget->AddRef(), 2u);
  EXPECT_EQ(gadget->Release(), 1u);

  // A refusal must leave the count as it was; a reference taken for the check and not given back
  // would show as 3 in the next line.
  EXPECT_EQ(ToCreateBOA(gadget.get(), nullptr, meta, QORIPLMNavReference::ClassId(), &NoCreation),
            nullptr);
  EXPECT_EQ(gadget->AddRef(), 2u);
  EXPECT_EQ(gadget->Release(), 1u);
}

TEST(ToCreateBOA, MakesTheObjectWhenNoneIsGiven) {
  struct Case {
    const char* name;
    QORCreationFunction create;
    const IID* iid;
    bool answered;
  };
  // In the second row an object is really made and then refused for its kind, so ToCreateBOA has
  // to free it itself. The last two rows never get an object, one because the function answers
  // null, the other because there is no function.
  const Case cases[] = {
      {"made", &CreateTestGadget, &QORITestGadget::ClassId(), true},
      {"made but of another kind", &CreateTestGadget, &QORIPLMNavReference::ClassId(), false},
      {"creation gives null", &NoCreation, &QORITestGadget::ClassId(), false},
      {"no creation function", nullptr, &QORITestGadget::ClassId(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long live = QORBaseUnknown::LiveCount();
    QOROmxSR<IUnknown> answer = QOROmxSR<IUnknown>::Adopt(
        ToCreateBOA(nullptr, nullptr, TestGadget::Meta().Get(), *c.iid, c.create));
    EXPECT_EQ(static_cast<bool>(answer), c.answered);
    // The answered object must be let go before counting, or the first row would find one object
    // more than at the start.
    answer.Reset();
    // Whatever was made without being answered is gone too.
    EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
  }
}

// ---- The dictionary and component creation

class CreationTest : public AllocationTest {
 protected:
  void SetUp() override { RegisterTestClasses(); }
};

TEST_F(CreationTest, CreatesARegisteredClassWithOneReference) {
  // The class can be asked for by its own interface or by the base one, and both ways must end
  // with a single reference.
  for (const IID* iid : {&QORITestGadget::ClassId(), &BaseIID()}) {
    QOROmxSR<QORBaseUnknown> gadget;
    ASSERT_EQ(QORObjectModel::CreateComponent("TestGadget", *iid, gadget.put_void()), S_OK);
    ASSERT_TRUE(gadget);
    EXPECT_STREQ(gadget->GetTypeName(), "TestGadget");
    EXPECT_EQ(gadget->AddRef(), 2u);
    EXPECT_EQ(gadget->Release(), 1u);
  }
}

TEST_F(CreationTest, RefusesWhatItCannotCreate) {
  struct Case {
    const char* name;
    const char* className;
    const IID* iid;
    bool failAllocation;
    HRESULT expected;
  };
  // BrokenGadget passes the lookup and the creation, but its interface function gives null, so the
  // object already made must be freed. The failed allocation alone has a code of its own,
  // E_OUTOFMEMORY.
  const Case cases[] = {
      {"unknown class", "NoSuchGadget", &QORITestGadget::ClassId(), false, E_FAIL},
      {"null class name", nullptr, &QORITestGadget::ClassId(), false, E_FAIL},
      {"interface not implemented", "TestGadget", &QORIPLMNavReference::ClassId(), false, E_FAIL},
      {"allocation fails", "TestGadget", &QORITestGadget::ClassId(), true, E_OUTOFMEMORY},
      {"no interface given", "BrokenGadget", &QORITestGadget::ClassId(), false, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long live = QORBaseUnknown::LiveCount();
    // 1 fails the next allocation, and 0 in the other rows clears whatever an earlier row has set.
    QORAllocationHooks::FailAllocationNumber(c.failAllocation ? 1 : 0);
    // Again its own address and not null, so that the check below proves the call cleared it.
    void* out = &out;
    EXPECT_EQ(QORObjectModel::CreateComponent(c.className, *c.iid, &out), c.expected);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
  }
  // A missing place for the answer is reported as a wrong argument, although class and interface
  // are both known.
  EXPECT_EQ(QORObjectModel::CreateComponent("TestGadget", QORITestGadget::ClassId(), nullptr),
            E_INVALIDARG);
}

TEST_F(CreationTest, FindsTheFirstClassOfAnInterface) {
  // BrokenGadget is registered for this interface too; the class entered first is the one that is
  // found.
  EXPECT_EQ(QORObjectModel::ClassNameForInterface(QORITestGadget::ClassId()), "TestGadget");
  // An interface nobody registered gives an empty name and not an error.
  EXPECT_EQ(QORObjectModel::ClassNameForInterface(kIID_Unregistered), "");

  QOROmxSR<QORITestGadget> gadget;
  ASSERT_EQ(QORObjectModel::CreateComponentForInterface(QORITestGadget::ClassId(),
                                                        gadget.put_void()),
            S_OK);
  EXPECT_STREQ(gadget->GetTypeName(), "TestGadget");

  void* out = &out;
  EXPECT_EQ(QORObjectModel::CreateComponentForInterface(kIID_Unregistered, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
}

TEST_F(CreationTest, RefusesIncompleteRegistrations) {
  QORMetaClass* meta = TestGadget::Meta().Get();
  QORMetaClass* itf = QORITestGadget::MetaObject();
  // Each call leaves out one thing that is needed and keeps the others valid, so a refusal can
  // only come from that one.
  EXPECT_EQ(QORFillDictionary::Register(nullptr, itf, &TestGadgetInterface, nullptr, 1),
            E_INVALIDARG);
  EXPECT_EQ(QORFillDictionary::Register(meta, nullptr, &TestGadgetInterface, nullptr, 1),
            E_INVALIDARG);
  EXPECT_EQ(QORFillDictionary::Register(meta, itf, nullptr, nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(QORFillDictionary::RegisterFunctionCreation(nullptr, &CreateTestGadget), E_INVALIDARG);
  EXPECT_EQ(QORFillDictionary::RegisterFunctionCreation("", &CreateTestGadget), E_INVALIDARG);
  EXPECT_EQ(QORFillDictionary::RegisterFunctionCreation("TestGadget", nullptr), E_INVALIDARG);
}

TEST_F(CreationTest, ThreadsCreateConcurrently) {
  constexpr int kThreads = 8;
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // The holder lives for one pass, so creation and deletion of gadgets are mixed between the
      // threads.
      for (int i = 0; i < 100; ++i) {
        QOROmxSR<QORBaseUnknown> gadget;
        if (SUCCEEDED(QORObjectModel::CreateComponent("TestGadget", QORITestGadget::ClassId(),
                                                      gadget.put_void())))
          made.fetch_add(1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // 8 threads with 100 creations each must give 800; one failed lookup or creation makes the sum
  // smaller.
  EXPECT_EQ(made.load(), kThreads * 100);
}

// ---- The module loader

const char* const kCountingModule = QOR_MODULE_DIR "/libqortestcountingmodule.so";

// -1 means that the library is not loaded or lacks the function, so it cannot be taken for a real
// number of runs.
int SlotRuns() {
  void* handle = dlopen(kCountingModule, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return -1;
  using SlotRunsFn = int (*)();
  const auto runs = reinterpret_cast<SlotRunsFn>(dlsym(handle, "QORTestCountingModuleSlotRuns"));
  // Called before dlclose, while the handle still keeps the library in the process.
  const int answer = runs ? runs() : -1;
  dlclose(handle);
  return answer;
}

TEST(ModuleLoader, RunsEveryNonNullSlotOnce) {
  std::string error;
  ASSERT_EQ(QORObjectModel::LoadModule(kCountingModule, &error), S_OK) << error;
  // Two slot functions have run after the first loading. The later loads must leave this at 2;
  // running the slots again would raise it.
  EXPECT_EQ(SlotRuns(), 2);
  // The error text is optional, and loading a module again is a success, not a failure.
  EXPECT_EQ(QORObjectModel::LoadModule(kCountingModule), S_OK);
  // The same library under another name is the same module.
  EXPECT_EQ(QORObjectModel::LoadModule(QOR_MODULE_DIR "//libqortestcountingmodule.so"), S_OK);
  EXPECT_EQ(SlotRuns(), 2);
}

TEST(ModuleLoader, ReportsWhyALibraryIsRefused) {
  struct Case {
    const char* name;
    const char* path;
  };
  // The second row names a library that can be opened but holds no module object, so refusing it
  // takes more than a failed dlopen.
  const Case cases[] = {
      {"missing file", QOR_MODULE_DIR "/libnosuchmodule.so"},
      {"no module object", "libm.so.6"},
      {"empty path", ""},
      {"null path", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(QORObjectModel::LoadModule(c.path, &error), E_FAIL);
    // Besides the code there must be a reason in the text, for an empty or null path as well.
    EXPECT_FALSE(error.empty());
    // Without a string to fill, the same path must be refused with the same code.
    EXPECT_EQ(QORObjectModel::LoadModule(c.path), E_FAIL);
  }
}

}  // namespace

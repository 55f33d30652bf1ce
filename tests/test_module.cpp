// The module as the platform sees it: loaded from its library, its classes reached
// through the dictionary and the exported functions.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "QORAllocationHooks.h"
#include "QORIHvkModelVersionService.h"
#include "QORIHvkWebManager.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"
#include "TestEnv.h"

namespace {

// The path is joined at compile time, so QOR_MODULE_DIR must expand to a string literal. Both the
// dlopen probe in Exported and the nm run use this one path.
const char* const kModulePath = QOR_MODULE_DIR "/libQORHvkWeb.so";

// otherClass names the class that an object of this row must deny being; the other fields are what
// it must answer to.
struct ClassCase {
  const char* className;
  const IID* iid;
  const char* interfaceName;
  const char* otherClass;
};

// The order counts: ExportedFunctionsHandOutTheObjectWithOneReference takes row 0 as the web
// manager.
const ClassCase kClasses[] = {
    {"QOREHvkWebManager", &IID_QORIHvkWebManager, "QORIHvkWebManager",
     "QOREHvkModelVersionService"},
    {"QOREHvkModelVersionService", &IID_QORIHvkModelVersionService, "QORIHvkModelVersionService",
     "QOREHvkWebManager"},
};

class ModuleTest : public testing::Test {
 protected:
  // Runs before each test, because Exported only finds a library that is already in the process.
  void SetUp() override { LoadHvkWebModule(); }

  // EXPECT_EQ is used because ASSERT_EQ cannot return from a function with a result. A failed
  // creation still hands back the holder, so a caller must check it before using it.
  static QOROmxSR<QORBaseUnknown> Create(const ClassCase& c) {
    QOROmxSR<QORBaseUnknown> object;
    EXPECT_EQ(QORObjectModel::CreateComponent(c.className, *c.iid, object.put_void()), S_OK);
    return object;
  }

  template <class Fn>
  static Fn Exported(const char* name) {
    // RTLD_NOLOAD gives a handle only when the library is already loaded, so this lookup can never
    // load the module itself.
    void* handle = dlopen(kModulePath, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    void* symbol = handle ? dlsym(handle, name) : nullptr;
    // A handle got with RTLD_NOLOAD still counts as one opening, so it is closed again. The symbol
    // stays usable only while the earlier loading keeps the library in the process.
    if (handle) dlclose(handle);
    return reinterpret_cast<Fn>(symbol);
  }
};

TEST_F(ModuleTest, CreatesBothClassesThroughTheDictionary) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.className);
    const QOROmxSR<QORBaseUnknown> object = Create(c);
    ASSERT_TRUE(object);
    EXPECT_STREQ(object->GetTypeName(), c.className);
    EXPECT_EQ(object->GetMetaClass(), object->GetMetaClass());
    EXPECT_EQ(object->GetMetaClass()->GetParent()->GetTypeName(), std::string(c.interfaceName));

    // For each name the object and its meta-class must agree, whatever the answer is. The fixed
    // answers, 1 for its own names and 0 for the other class, are checked after the loop.
    for (const char* name : {c.className, c.interfaceName, "QORBaseUnknown", c.otherClass,
                             "QORNull", ""}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(object->IsAKindOf(name), object->GetMetaClass()->IsAKindOf(name));
    }
    EXPECT_EQ(object->IsAKindOf(c.className), 1);
    EXPECT_EQ(object->IsAKindOf(c.interfaceName), 1);
    EXPECT_EQ(object->IsAKindOf(c.otherClass), 0);

    // Asking for the object's own interface must lead back to the same address, not to a wrapper.
    QOROmxSR<QORBaseUnknown> again;
    EXPECT_EQ(object->QueryInterface(*c.iid, again.put_void()), S_OK);
    EXPECT_EQ(again.get(), object.get());
  }
}

TEST_F(ModuleTest, TheDictionaryKnowsEachClassByItsInterface) {
  EXPECT_EQ(QORObjectModel::ClassNameForInterface(IID_QORIHvkWebManager), "QOREHvkWebManager");
  EXPECT_EQ(QORObjectModel::ClassNameForInterface(IID_QORIHvkModelVersionService),
            "QOREHvkModelVersionService");
}

TEST_F(ModuleTest, ExportedFunctionsHandOutTheObjectWithOneReference) {
  using InterfaceFunction = IUnknown* (*)(QORBaseUnknown*, QORBaseUnknown*);
  const auto webManagerFn = Exported<InterfaceFunction>("CreateBOAQORIHvkWebManagerQOREHvkWebManager");
  const auto serviceFn = Exported<InterfaceFunction>(
      "CreateBOAQORIHvkModelVersionServiceQOREHvkModelVersionService");
  // These stop the test, since calling a null function pointer below would crash the whole run.
  ASSERT_NE(webManagerFn, nullptr);
  ASSERT_NE(serviceFn, nullptr);

  // Without an object there is nothing to adapt: the creation function gives null.
  EXPECT_EQ(webManagerFn(nullptr, nullptr), nullptr);
  EXPECT_EQ(serviceFn(nullptr, nullptr), nullptr);

  const QOROmxSR<QORBaseUnknown> webManager = Create(kClasses[0]);
  // Adopt takes over the reference that the function returned and adds none, so the holder's
  // release balances it.
  const auto adapted = QOROmxSR<IUnknown>::Adopt(webManagerFn(webManager.get(), nullptr));
  EXPECT_EQ(adapted.get(), webManager.get());
  // A web manager is no version service.
  EXPECT_EQ(serviceFn(webManager.get(), nullptr), nullptr);
}

TEST_F(ModuleTest, ModuleMarkerAnswersOneAlways) {
  const auto marker = Exported<int (*)()>("HALVERN_SOFTWORKS_KDA2_INTERNAL_QORHvkWeb");
  ASSERT_NE(marker, nullptr);
  // Asked three times, so that an answer which holds for the first call only would show.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(marker(), 1);
}

TEST_F(ModuleTest, ReservedOperationsAreNotImplemented) {
  QOROmxSR<QORIHvkWebManager> webManager;
  ASSERT_EQ(QORCreateComponent("QOREHvkWebManager", webManager), S_OK);
  EXPECT_EQ(webManager->ReservedOperation1(), E_NOTIMPL);
  EXPECT_EQ(webManager->ReservedOperation2(), E_NOTIMPL);
  EXPECT_EQ(webManager->ReservedOperation3(), E_NOTIMPL);
}

TEST_F(ModuleTest, FailedAllocationCreatesNothing) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.className);
    const long live = QORBaseUnknown::LiveCount();
    // 1 makes the very next allocation fail, which is why the hook is set directly before the
    // creation.
    QORAllocationHooks::FailAllocationNumber(1);
    QOROmxSR<QORBaseUnknown> object;
    EXPECT_TRUE(FAILED(QORObjectModel::CreateComponent(c.className, *c.iid, object.put_void())));
    // Switched off before the checks, so that a failure which was not used up cannot hit the next
    // class or a later test.
    QORAllocationHooks::FailAllocationNumber(0);
    EXPECT_FALSE(object);
    // Compared with the count from before the attempt, as other objects may be alive in the
    // process.
    EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
  }
}

TEST_F(ModuleTest, NewServiceClearsAnEmptyTable) {
  QOROmxSR<QORIHvkModelVersionService> service;
  ASSERT_EQ(QORCreateComponent("QOREHvkModelVersionService", service), S_OK);
  EXPECT_EQ(service->ClearAllModelVersionServiceData(), S_OK);
  // The second call finds the table as the first one left it and must succeed as well.
  EXPECT_EQ(service->ClearAllModelVersionServiceData(), S_OK);
}

TEST_F(ModuleTest, EachThreadHasItsOwnWebManager) {
  // Both calls come from this thread, so they must give the same object; each hands out a
  // reference that its holder adopts.
  const auto mine = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  const auto mineAgain = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine.get(), mineAgain.get());
  EXPECT_STREQ(mine->GetTypeName(), "QOREHvkWebManager");

  QORIHvkWebManager* other = nullptr;
  std::thread([&] {
    const auto theirs = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
    other = theirs.get();
    // Must run on this thread, inside the lambda, because the manager to let go is the one
    // belonging to the calling thread.
    QORHvkReleaseThreadWebManager();
  }).join();
  EXPECT_NE(other, nullptr);
  // Only addresses are compared: after the join the other manager may be gone, so it must not be
  // used. Since mine is still held, its address cannot have been given to the other one.
  EXPECT_NE(other, mine.get());
}

TEST_F(ModuleTest, ExportsOnlyItsThreeFunctions) {
  const ProcessResult listed = RunProgram({"nm", "-D", "--defined-only", kModulePath});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::set<std::string> symbols;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    // The name is what follows the last blank: "0000 T abc" gives "abc". Without a blank
    // find_last_of gives npos, npos + 1 wraps to 0, and the whole line is kept.
    std::string name = line.substr(line.find_last_of(' ') + 1);
    if (name.ends_with('\r')) name.pop_back();
    symbols.insert(name);
  }
  const std::set<std::string> expected = {"CreateBOAQORIHvkModelVersionServiceQOREHvkModelVersionService",
                                          "CreateBOAQORIHvkWebManagerQOREHvkWebManager",
                                          "HALVERN_SOFTWORKS_KDA2_INTERNAL_QORHvkWeb"};
  // Comparing whole sets catches a missing export as well as an extra one.
  EXPECT_EQ(symbols, expected);
}

}  // namespace

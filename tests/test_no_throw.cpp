// QORNoThrow: what a body answers passes through; what it throws comes back as a code.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "QORNoThrow.h"

namespace {

TEST(NoThrow, ExceptionsBecomeCodes) {
  // platform is the answer expected from the form that takes only a body; oneCode is the one from
  // the form that is given a single code for whatever is thrown.
  struct Case {
    const char* name;
    std::function<HRESULT()> body;
    HRESULT platform;
    HRESULT oneCode;
  };
  // std::bad_array_new_length derives from std::bad_alloc, so it must also give E_OUTOFMEMORY,
  // while the thrown int is no std::exception and must still be caught. Bodies that only throw
  // spell out HRESULT, as their result would otherwise be deduced as void.
  const Case cases[] = {
      {"a success passes", [] { return S_FALSE; }, S_FALSE, S_FALSE},
      {"a failure passes", [] { return E_INVALIDARG; }, E_INVALIDARG, E_INVALIDARG},
      {"std::bad_alloc", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY, E_NOTIMPL},
      {"a derived std::bad_alloc", []() -> HRESULT { throw std::bad_array_new_length(); }, E_OUTOFMEMORY,
       E_NOTIMPL},
      {"another standard exception", []() -> HRESULT { throw std::length_error("too long"); }, E_FAIL, E_NOTIMPL},
      {"anything else", []() -> HRESULT { throw 42; }, E_FAIL, E_NOTIMPL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QORNoThrow(c.body), c.platform);
    // E_NOTIMPL differs from each platform value in the table, so the two forms cannot be mistaken
    // for one another.
    EXPECT_EQ(QORNoThrow(E_NOTIMPL, c.body), c.oneCode);
  }
}

TEST(NoThrow, AnyResultType) {
  int value = 7;
  // The first argument answers std::bad_alloc, the second anything else thrown. Here nothing is
  // thrown, and the int pointer must come through although both fallbacks are plain nullptr.
  EXPECT_EQ(QORNoThrow(nullptr, nullptr, [&] { return &value; }), &value);
  EXPECT_EQ(QORNoThrow(std::string("out of memory"), std::string("failed"),
                       []() -> std::string { throw std::bad_alloc(); }),
            "out of memory");
  EXPECT_EQ(QORNoThrow(std::string("out of memory"), std::string("failed"),
                       []() -> std::string { throw std::runtime_error("no"); }),
            "failed");
}

}  // namespace

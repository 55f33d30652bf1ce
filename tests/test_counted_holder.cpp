// QOROmxSR<T>, the counted holder, on a class that only counts what is done to it: which
// operations add a reference, which release one, and how often. Then the base class's
// guard against a release past zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "QORBaseUnknown.h"
#include "QOROmxSR.h"

namespace {

struct Tally {
  int added = 0;
  int released = 0;
  bool operator==(const Tally&) const = default;
};

void PrintTo(const Tally& tally, std::ostream* out) {
  *out << "{added " << tally.added << ", released " << tally.released << "}";
}

// Counts its AddRef and Release calls and never deletes itself, so the counts can be read
// once every holder of it is gone.
class Counted {
 public:
  uint32_t AddRef() {
    ++m_tally.added;
    return Held();
  }
  uint32_t Release() {
    ++m_tally.released;
    if (Held() == 0) ++m_timesAtZero;
    return Held();
  }

  const Tally& Counts() const { return m_tally; }
  // The references added and not yet released.
  uint32_t Held() const { return static_cast<uint32_t>(m_tally.added - m_tally.released); }
  // How often a Release left no reference: each time a real component would be deleted.
  int TimesAtZero() const { return m_timesAtZero; }

 private:
  Tally m_tally;
  int m_timesAtZero = 0;
};

using Holder = QOROmxSR<Counted>;

// A temporary holder gives no raw pointer: it would dangle the moment the holder goes.
static_assert(std::is_convertible_v<Holder&, Counted*>);
static_assert(!std::is_convertible_v<Holder&&, Counted*>);

// Each case acts on a holder made from a raw pointer to `a`. Holders that it puts in `kept`
// live as long as that one. The counts are read while the holders live and once they are gone.
struct Case {
  const char* name;
  std::function<void(Holder& held, std::vector<Holder>& kept, Counted& a, Counted& b)> act;
  Tally aWhileHeld;
  Tally bWhileHeld;
  Tally aAfter;
  Tally bAfter;
};

TEST(CountedHolder, EachOperationAddsAndReleasesWhatItShould) {
  const Case cases[] = {
      {"made from a raw pointer: adds one, released at the end",
       [](Holder& held, auto&, Counted& a, Counted&) { EXPECT_EQ(held.get(), &a); },
       {1, 0}, {0, 0}, {1, 1}, {0, 0}},
      {"Adopt takes a counted pointer over without adding",
       [](Holder&, std::vector<Holder>& kept, Counted& a, Counted&) {
         (void)a.AddRef();
         kept.push_back(Holder::Adopt(&a));
         EXPECT_EQ(kept.back().get(), &a);
       },
       {2, 0}, {0, 0}, {2, 2}, {0, 0}},
      {"a copy adds one",
       [](Holder& held, std::vector<Holder>& kept, Counted& a, Counted&) {
         kept.push_back(held);
         EXPECT_EQ(kept.back().get(), &a);
         EXPECT_EQ(held.get(), &a);
       },
       {2, 0}, {0, 0}, {2, 2}, {0, 0}},
      {"a move steals the reference",
       [](Holder& held, std::vector<Holder>& kept, Counted& a, Counted&) {
         kept.push_back(std::move(held));
         EXPECT_EQ(kept.back().get(), &a);
         EXPECT_FALSE(held);
       },
       {1, 0}, {0, 0}, {1, 1}, {0, 0}},
      {"copy assignment releases the old one",
       [](Holder& held, auto&, Counted&, Counted& b) {
         const Holder other(&b);
         held = other;
         EXPECT_EQ(held.get(), &b);
       },
       {1, 1}, {2, 1}, {1, 1}, {2, 2}},
      {"move assignment releases the old one",
       [](Holder& held, auto&, Counted&, Counted& b) {
         held = Holder(&b);
         EXPECT_EQ(held.get(), &b);
       },
       {1, 1}, {1, 0}, {1, 1}, {1, 1}},
      {"assigning null releases the old one",
       [](Holder& held, auto&, Counted&, Counted&) {
         held = nullptr;
         EXPECT_FALSE(held);
       },
       {1, 1}, {0, 0}, {1, 1}, {0, 0}},
      {"put releases what is held and keeps what is filled in",
       [](Holder& held, auto&, Counted&, Counted& b) {
         Counted** slot = held.put();
         EXPECT_EQ(*slot, nullptr);
         (void)b.AddRef();  // What a function with an out-parameter does.
         *slot = &b;
         EXPECT_EQ(held.get(), &b);
       },
       {1, 1}, {1, 0}, {1, 1}, {1, 1}},
      {"put_void likewise",
       [](Holder& held, auto&, Counted&, Counted& b) {
         void** slot = held.put_void();
         EXPECT_EQ(*slot, nullptr);
         (void)b.AddRef();
         *slot = &b;
         EXPECT_EQ(held.get(), &b);
       },
       {1, 1}, {1, 0}, {1, 1}, {1, 1}},
      {"detach hands the reference back",
       [](Holder& held, auto&, Counted& a, Counted&) {
         Counted* const handedBack = held.detach();
         EXPECT_EQ(handedBack, &a);
         EXPECT_FALSE(held);
       },
       {1, 0}, {0, 0}, {1, 0}, {0, 0}},
      {"Reset releases once; a second Reset and the end release nothing more",
       [](Holder& held, auto&, Counted&, Counted&) {
         held.Reset();
         EXPECT_FALSE(held);
         held.Reset();
       },
       {1, 1}, {0, 0}, {1, 1}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Counted a;
    Counted b;
    {
      std::vector<Holder> kept;
      kept.reserve(4);  // No reallocation, so no moves of their own between the counts.
      Holder held(&a);
      c.act(held, kept, a, b);
      EXPECT_EQ(a.Counts(), c.aWhileHeld);
      EXPECT_EQ(b.Counts(), c.bWhileHeld);
    }
    EXPECT_EQ(a.Counts(), c.aAfter);
    EXPECT_EQ(b.Counts(), c.bAfter);
  }
}

TEST(CountedHolder, SelfAssignmentKeepsTheOneReference) {
  Counted a;
  {
    Holder held(&a);
    Holder& same = held;  // Through a reference, as an alias would reach it.
    held = same;
    EXPECT_EQ(held.get(), &a);
    EXPECT_EQ(a.Held(), 1u);
    held = std::move(same);
    EXPECT_EQ(held.get(), &a);
    EXPECT_EQ(a.Held(), 1u);
    // Releasing before adding would have deleted a real component on the way.
    EXPECT_EQ(a.TimesAtZero(), 0);
  }
  EXPECT_EQ(a.Held(), 0u);
  EXPECT_EQ(a.TimesAtZero(), 1);
}

// Nothing here may reach through the null pointer.
TEST(CountedHolder, EmptyHoldersCallNothing) {
  Holder empty;
  Holder adopted = Holder::Adopt(nullptr);
  Holder copy(empty);
  copy = adopted;
  empty.Reset();
  EXPECT_EQ(*adopted.put(), nullptr);
  EXPECT_EQ(copy.detach(), nullptr);
  const Holder fromNull(static_cast<Counted*>(nullptr));
  EXPECT_FALSE(fromNull);
}

// A component fresh from the allocator holds no reference yet, so its first Release goes
// past zero: a debug build asserts there. Elsewhere the unsigned count wraps instead of
// reaching zero, so nothing is deleted; an AddRef brings the count back to zero and the
// object is freed here, as its last Release would have freed it. Answers whether the stray
// Release left the object alive.
bool ReleaseAFreshComponent() {
  QORBaseUnknown* const object = new QORBaseUnknown();
  if (object == nullptr) return false;
  const long live = QORBaseUnknown::LiveCount();
  (void)object->Release();
  // Deleted after all: touching it again would be a use after free.
  if (QORBaseUnknown::LiveCount() != live) return false;
  (void)object->AddRef();
  delete object;
  return true;
}

TEST(BaseUnknownDeathTest, ReleasePastZeroAssertsInDebugBuildsAndDeletesNothingElsewhere) {
  // The child starts afresh rather than forked from a process that may run threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  bool leftAlive = false;
  EXPECT_DEBUG_DEATH(leftAlive = ReleaseAFreshComponent(), "release past zero");
#ifdef NDEBUG
  EXPECT_TRUE(leftAlive);
#else
  (void)leftAlive;  // Only the child ran the statement.
#endif
}

TEST(CountedHolderDeathTest, ReachingThroughAnEmptyHolderEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Holder empty;
  EXPECT_DEATH((void)empty->Held(), "an empty reference was used");
  EXPECT_DEATH((void)(*empty).Held(), "an empty reference was used");
}

}  // namespace

// QORUnicodeString, QORGetEnv and VZTSysPath.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "QORGetEnv.h"
#include "QORUnicodeString.h"
#include "TestEnv.h"
#include "VZTSysPath.h"

namespace {

// Runs the byte string, the environment lookup and the path builder through tables of cases, each
// row under a SCOPED_TRACE that names it, so a failure tells its row and later rows still run. The
// string holds bytes with an explicit length: embedded NULs and invalid UTF-8 survive, and null
// text reads as the empty string. Results are checked together with what must stay unchanged, such
// as operands and refused paths. Only the environment test touches process-wide state, and
// ScopedEnv bounds it.
TEST(UnicodeString, CompareAnswersTwoForIdenticalText) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"abc", "abc", 2}, {"", "", 2}, {"abc", "abd", 0}, {"abc", "ab", 0},
      {"abc", "ABC", 0}, {"", nullptr, 2}, {"a", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + (c.b ? c.b : "(null)"));
    EXPECT_EQ(QORUnicodeString(c.a).Compare(c.b), c.expected);
    // Null must behave alike by both overloads: passed directly, or first turned into a string
    // object. So "" against null gives 2, and "a" against null gives 0.
    EXPECT_EQ(QORUnicodeString(c.a).Compare(QORUnicodeString(c.b)), c.expected);
  }
}

TEST(UnicodeString, NullTextGivesTheEmptyString) {
  // The cast names the const char* overload; a bare nullptr could fit other constructors as well.
  const QORUnicodeString made(static_cast<const char*>(nullptr));
  EXPECT_TRUE(made.IsEmpty());
  QORUnicodeString assigned("before");
  assigned = static_cast<const char*>(nullptr);
  EXPECT_TRUE(assigned.IsEmpty());
  EXPECT_STREQ(assigned.ConvertToChar(), "");
  assigned += static_cast<const char*>(nullptr);
  EXPECT_TRUE(assigned.IsEmpty());
}

TEST(UnicodeString, JoinsWithoutChangingTheOperands) {
  const QORUnicodeString left("http");
  EXPECT_EQ(left + "://", QORUnicodeString("http://"));
  EXPECT_EQ(left + QORUnicodeString("s"), QORUnicodeString("https"));
  EXPECT_EQ(left, QORUnicodeString("http"));

  QORUnicodeString grown("a");
  grown += "b";
  grown += QORUnicodeString("c");
  grown.Append(QORUnicodeString("d"));
  // The explicit length carries the NUL along; built from the bare literal, the view would end
  // after "e". Four bytes "abcd" plus these three make the seven checked below.
  grown.Append(std::string_view("e\0f", 3));
  EXPECT_EQ(grown.View(), std::string_view("abcde\0f", 7));
  EXPECT_EQ(grown.GetLengthInByte(), 7u);
}

TEST(UnicodeString, StripRemovesBlanksAtTheChosenEnds) {
  struct Case {
    const char* text;
    // Bit 1 strips the front and bit 2 the back, so 3 strips both: "  ab  " becomes "ab  " with 1
    // and "  ab" with 2.
    int mode;
    const char* expected;
  };
  // The six ASCII blanks go, but the UTF-8 no-break space C2 A0 stays, as neither of its bytes
  // counts as a blank.
  const Case cases[] = {
      {" \t\r\n\v\fab c\f\v\n\r\t ", 3, "ab c"},
      {"  ab  ", 1, "ab  "},
      {"  ab  ", 2, "  ab"},
      {"ab", 3, "ab"},
      {" \t\r\n ", 3, ""},
      {" \t ", 1, ""},
      {" \t ", 2, ""},
      {"", 3, ""},
      {"\xC2\xA0x\xC2\xA0", 3, "\xC2\xA0x\xC2\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(c.mode);
    const QORUnicodeString original(c.text);
    EXPECT_EQ(original.Strip(c.mode), QORUnicodeString(c.expected));
    // Strip answers a new string and must leave its own object alone.
    EXPECT_EQ(original, QORUnicodeString(c.text));
  }
}

TEST(UnicodeString, SearchSubString) {
  struct Case {
    const char* text;
    const char* sub;
    int start;
    int expected;
  };
  // Answers are offsets from the start of the text, not from the start position: "bc" sought from
  // 2 in "abcabc" is at 4. An empty sub matches at the start position itself, up to and including
  // the end (3 in "abc"), but not beyond it. A negative start finds nothing.
  const Case cases[] = {
      {"abcabc", "bc", 0, 1},  {"abcabc", "bc", 2, 4}, {"abcabc", "bc", 5, -1},
      {"abcabc", "x", 0, -1},  {"abc", "abcd", 0, -1}, {"abc", "", 0, 0},
      {"abc", "", 3, 3},       {"abc", "a", -1, -1},   {"abc", "", 4, -1},
      {"", "", 0, 0},          {"", "a", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.sub + " / " + std::to_string(c.start));
    EXPECT_EQ(QORUnicodeString(c.text).SearchSubString(c.sub, c.start,
                                                       QORUnicodeString::QORSearchMode_Exact),
              c.expected);
  }
}

TEST(UnicodeString, ReplaceFirstOrEveryOccurrence) {
  using Replace = int (QORUnicodeString::*)(const QORUnicodeString&, const QORUnicodeString&);
  const Replace first = &QORUnicodeString::ReplaceSubString;
  const Replace every = &QORUnicodeString::ReplaceAll;
  struct Case {
    Replace replace;
    const char* text;
    const char* what;
    const char* with;
    // The number of replacements made, 0 when the text stays as it was.
    int answer;
    const char* expected;
  };
  // ReplaceAll goes on behind the text it has just put in. With "a" to "aa", "aaa" gives three
  // replacements and six letters instead of growing without end; with "aa" to "a", "aaaa" gives
  // "aa", which is not reduced again. An empty search text replaces nothing in either method.
  const Case cases[] = {
      {first, "a-b-c", "-", "+", 1, "a+b-c"},
      {first, "abc", "x", "+", 0, "abc"},
      {first, "abc", "", "+", 0, "abc"},
      {first, "abc", "abc", "", 1, ""},
      {every, "a-b-c", "-", "+", 2, "a+b+c"},
      {every, "aaa", "a", "aa", 3, "aaaaaa"},
      {every, "aaaa", "aa", "a", 2, "aa"},
      {every, "abc", "x", "y", 0, "abc"},
      {every, "abc", "", "y", 0, "abc"},
      {every, "", "a", "b", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.replace == first ? "first: " : "every: ") + c.text + " / " + c.what);
    QORUnicodeString text(c.text);
    // The parentheses are needed, since a call binds tighter than the member pointer operator.
    EXPECT_EQ((text.*c.replace)(c.what, c.with), c.answer);
    EXPECT_EQ(text, QORUnicodeString(c.expected));
  }
}

TEST(UnicodeString, BuildFromUTF8KeepsEveryByte) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"ascii", "plain"},
      {"multi-byte", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"embedded NUL", std::string("a\0b", 3)},
      {"invalid sequence", "\xFF\xC3(\x80"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from other text, so that appending instead of replacing would show.
    QORUnicodeString text("old");
    text.BuildFromUTF8(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(text.Str(), c.bytes);
    EXPECT_EQ(text.GetLengthInByte(), c.bytes.size());
  }
  QORUnicodeString text("old");
  // The size rules, not the terminator: three bytes of six are taken.
  text.BuildFromUTF8("abcdef", 3);
  EXPECT_EQ(text, QORUnicodeString("abc"));
  // A null pointer empties the string whatever size comes with it, here dropping "abc".
  text.BuildFromUTF8(nullptr, 5);
  EXPECT_TRUE(text.IsEmpty());
}

// A buffer from malloc is taken over in place; each operation that grows or drops it must
// free it as malloc's (the sanitizer build tells a mismatch), keeping the text.
TEST(UnicodeString, AdoptedMallocBufferIsKeptGrownAndFreed) {
  struct Case {
    const char* name;
    std::function<void(QORUnicodeString&)> operation;
    std::string expected;
  };
  // With the 7 bytes of "adopted" this makes 107, and even alone it exceeds the 64 of room, so
  // both Append and Assign must move to a larger buffer.
  const std::string longText(100, 'y');
  const Case cases[] = {
      {"kept as it is", [](QORUnicodeString&) {}, "adopted"},
      {"grown in place by Reserve", [](QORUnicodeString& s) { s.Reserve(1 << 20); }, "adopted"},
      {"extended", [](QORUnicodeString& s) { std::memcpy(s.Extend(3), "xyz", 3); }, "adoptedxyz"},
      {"appended to past its room", [&](QORUnicodeString& s) { s.Append(longText); }, "adopted" + longText},
      {"replaced by a longer text", [&](QORUnicodeString& s) { s.Assign(longText); }, longText},
      {"moved away", [](QORUnicodeString& s) { s = QORUnicodeString(std::move(s)); }, "adopted"},
      {"copied", [](QORUnicodeString& s) { s = QORUnicodeString(s) + ""; }, "adopted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr std::size_t kRoom = 64;
    // One byte beyond the room is for the terminating NUL, which the capacity does not count.
    auto* block = static_cast<char*>(std::malloc(kRoom + 1));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "adopted", 8);
    // From here the string owns the block, so the test must not free it.
    QORUnicodeString text = QORUnicodeString::AdoptMalloced(block, 7, kRoom);
    // The same address shows that the text was not copied.
    EXPECT_EQ(text.ConvertToChar(), block);
    EXPECT_EQ(text.Capacity(), kRoom);
    c.operation(text);
    EXPECT_EQ(text.Str(), c.expected);
  }
}

TEST(GetEnv, AnswersTheValueOrNull) {
  {
    const ScopedEnv set("QOR_TEST_STRINGS_VAR", "value");
    ASSERT_NE(QORGetEnv("QOR_TEST_STRINGS_VAR"), nullptr);
    EXPECT_STREQ(QORGetEnv("QOR_TEST_STRINGS_VAR"), "value");
  }
  // An absent variable must answer null, which callers can tell from one set to an empty value.
  const ScopedEnv unset("QOR_TEST_STRINGS_VAR", std::nullopt);
  EXPECT_EQ(QORGetEnv("QOR_TEST_STRINGS_VAR"), nullptr);
  EXPECT_EQ(QORGetEnv(nullptr), nullptr);
}

TEST(SysPath, BuildsPathsAndRefusesEmptyOnes) {
  struct Case {
    const char* name;
    const char* path;
    const char* component;
    const char* extension;
    HRESULT appended;
    HRESULT extended;
    const char* expected;
  };
  // A refused step leaves the path as it was, and the next one works on that: with "/tmp" and an
  // empty component, Append fails and the extension then gives "/tmp.txt". A trailing slash is not
  // doubled, and an extension must begin with its dot.
  const Case cases[] = {
      {"plain", "/tmp/rec", "simulator", ".txt", S_OK, S_OK, "/tmp/rec/simulator.txt"},
      {"trailing slash", "/tmp/rec/", "simulator", ".txt", S_OK, S_OK, "/tmp/rec/simulator.txt"},
      {"relative", "rec", "simulator", ".txt", S_OK, S_OK, "rec/simulator.txt"},
      {"empty component", "/tmp", "", ".txt", E_FAIL, S_OK, "/tmp.txt"},
      {"extension without dot", "/tmp", "a", "txt", S_OK, E_FAIL, "/tmp/a"},
      {"empty extension", "/tmp", "a", "", S_OK, E_FAIL, "/tmp/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VZTSysPath path{QORUnicodeString(c.path)};
    EXPECT_EQ(path.Append(c.component), c.appended);
    EXPECT_EQ(path.AddExtension(c.extension), c.extended);
    // Starts at the opposite of the expected value, so that ToString has to write it.
    HRESULT result = E_FAIL;
    EXPECT_EQ(path.ToString(result), QORUnicodeString(c.expected));
    EXPECT_EQ(result, S_OK);
  }

  // An unset directory must never turn into a file of the working directory.
  VZTSysPath empty{QORUnicodeString()};
  EXPECT_EQ(empty.Append("simulator"), E_FAIL);
  EXPECT_EQ(empty.AddExtension(".txt"), E_FAIL);
  HRESULT result = S_OK;
  EXPECT_TRUE(empty.ToString(result).IsEmpty());
  EXPECT_EQ(result, E_FAIL);
}

}  // namespace

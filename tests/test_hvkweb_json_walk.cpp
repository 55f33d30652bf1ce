// The walk over a JSON text in place: it accepts what simdjson accepts, refuses what it
// refuses, and decodes strings as it does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "JsonWalk.h"

namespace {

// Every string of `text`, member names too, in the order of the text; false when it is no JSON.
bool WalkedStrings(const std::string& text, std::vector<std::string>& strings) {
  hvkweb::JsonWalk walk(text);
  return walk.Strings([&](std::string_view decoded) { strings.emplace_back(decoded); }) && walk.Finished();
}

void CollectStrings(simdjson::dom::element element, std::vector<std::string>& strings) {
  switch (element.type()) {
    case simdjson::dom::element_type::OBJECT:
      for (const simdjson::dom::key_value_pair member : simdjson::dom::object(element)) {
        strings.emplace_back(member.key);
        CollectStrings(member.value, strings);
      }
      return;
    case simdjson::dom::element_type::ARRAY:
      for (const simdjson::dom::element item : simdjson::dom::array(element)) CollectStrings(item, strings);
      return;
    case simdjson::dom::element_type::STRING:
      strings.emplace_back(std::string_view(element));
      return;
    default:
      return;
  }
}

bool LibraryStrings(const std::string& text, std::vector<std::string>& strings) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return false;
  CollectStrings(root, strings);
  return true;
}

TEST(JsonWalk, AcceptsAndDecodesWhatTheLibraryDoes) {
  const std::string accepted[] = {
      R"({"graphs":[{"item":{"vid":"g1"},"versions":[{"id":"p1"},{"id":"p2","ancestors":[{"id":"p1"}]}]}]})",
      R"(  {"a" : [ 1, -2.5e+3, 0, 0.25, 1E9, true, false, null ], "b":{}, "c":[] }  )",
      R"(["plain","\u002d","a\/b","caf\u00e9","\ud83d\ude00","tab\tq\"b\\s","\b\f\n\r"])",
      R"({"k\u002dey":"v","":""})",
      R"("alone")",
      "7",
      "[[[[[[[[[[]]]]]]]]]]",
      "{\"raw\":\"\xc3\xbc\"}",
  };
  for (const std::string& text : accepted) {
    SCOPED_TRACE(text);
    std::vector<std::string> walked;
    std::vector<std::string> library;
    ASSERT_TRUE(LibraryStrings(text, library));
    EXPECT_TRUE(WalkedStrings(text, walked));
    EXPECT_EQ(walked, library);
  }
}

TEST(JsonWalk, RefusesWhatTheLibraryRefuses) {
  const std::string refused[] = {
      "",
      "   ",
      R"({"a":1)",
      R"({"a" 1})",
      R"({"a":1,})",
      R"([1,])",
      R"([1 2])",
      R"({a:1})",
      R"(["unterminated)",
      R"(["bad \x escape"])",
      R"(["\u12"])",
      "[\"a\nb\"]",
      "[01]",
      "[1.]",
      "[-]",
      "[1e]",
      "[tru]",
      "{} {}",
      "[nul]",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    std::vector<std::string> strings;
    EXPECT_FALSE(LibraryStrings(text, strings));
    EXPECT_FALSE(WalkedStrings(text, strings));
  }
}

TEST(JsonWalk, NestingIsBounded) {
  // Deep enough to exhaust a stack, one frame a level, if the walk had no bound.
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  std::vector<std::string> strings;
  EXPECT_FALSE(WalkedStrings(deep, strings));
  const std::string fine = std::string(500, '[') + std::string(500, ']');
  EXPECT_TRUE(WalkedStrings(fine, strings));
}

TEST(JsonWalk, ReadsNothingBehindTheText) {
  // The text ends at the end of a page that is followed by one that cannot be read, so
  // that any read behind the text would end the test program.
  const long page = sysconf(_SC_PAGESIZE);
  void* const pages =
      mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, static_cast<std::size_t>(page), PROT_NONE), 0);
  const std::pair<std::string_view, bool> cases[] = {{R"({"a":["x\u00e9",12.5e3,true]})", true},
                                                     {"123", true},
                                                     {R"(["abc)", false},
                                                     {"[nul", false},
                                                     {"[\"\\", false}};
  for (const auto& [text, json] : cases) {
    SCOPED_TRACE(text);
    char* const end = static_cast<char*>(pages) + page;
    std::memcpy(end - text.size(), text.data(), text.size());
    hvkweb::JsonWalk walk(std::string_view(end - text.size(), text.size()));
    EXPECT_EQ(walk.Skip() && walk.Finished(), json);
  }
  munmap(pages, static_cast<std::size_t>(2 * page));
}

}  // namespace

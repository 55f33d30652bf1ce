// The scan for brackets and commas outside strings: the 64-byte-block path against the
// byte-by-byte one, where quotes and backslashes fall on block edges, and on whole texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "QORJsonWindowTesting.h"
#include "TestEnv.h"

namespace {

using QORJsonWindowTesting::ScanMarks;

void ExpectPathsAgree(const std::string& text) {
  EXPECT_EQ(ScanMarks(text, true), ScanMarks(text, false)) << text.size() << " bytes";
}

TEST(JsonScan, FindsMarksOutsideStrings) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> marks;
  };
  const Case cases[] = {
      {"plain", R"([1,{"a":2}])", {0, 2, 3, 9, 10}},
      {"marks in a string", R"(["[,]{}"])", {0, 8}},
      {"escaped quote", R"(["\",",1])", {0, 6, 8}},
      {"escaped backslash", R"(["\\",1])", {0, 5, 7}},
      {"three backslashes", R"(["\\\",",1])", {0, 8, 10}},
      {"unclosed string", R"([",1])", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScanMarks(c.text, false), c.marks);
    EXPECT_EQ(ScanMarks(c.text, true), c.marks);
  }
}

// Quotes and runs of backslashes of every length up to two blocks, starting at each byte
// around a block's edge.
TEST(JsonScan, BlockEdgesReadAsBytes) {
  for (std::size_t start = 56; start <= 72; ++start) {
    for (std::size_t run = 0; run <= 130; ++run) {
      SCOPED_TRACE("run of " + std::to_string(run) + " backslashes at " + std::to_string(start));
      std::string text = "[" + std::string(start - 2, ' ') + "\"";
      text += std::string(run, '\\');
      text += "\",[],\",\"]";
      ExpectPathsAgree(text);
      // The same with the run outside any string.
      ExpectPathsAgree("[" + std::string(start - 1, ',') + std::string(run, '\\') + "\"[,]\"]");
    }
  }
}

TEST(JsonScan, TestTextsReadAsBytes) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QOR_SHARED_TESTDATA_DIR)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    ExpectPathsAgree(ReadFile(entry.path().string()));
  }
}

// Bytes drawn from the few that matter, so that every mix of them meets every block edge.
TEST(JsonScan, RandomTextsReadAsBytes) {
  std::mt19937 random(20270103);
  const std::string alphabet = "\"\\[]{},: a\n";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 300);
  for (int round = 0; round < 2000; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    SCOPED_TRACE(text);
    ExpectPathsAgree(text);
  }
}

}  // namespace

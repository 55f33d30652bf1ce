// Large texts read a window at a time against the whole-text parse: for every input and
// window limit, parse must succeed exactly when the whole-text parse does, and the value
// must read alike through every access path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ChainDataset.h"
#include "OracleJson.h"
#include "QORJsonWindowTesting.h"
#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "QOROmxUTF8String.h"
#include "TestEnv.h"
#include "VersionGraphs.h"

namespace {

namespace fs = std::filesystem;
using QORJsonWindowTesting::ScopedWindowLimit;

// The window limits tried: tiny ones cut every element apart, and 0 is the default.
constexpr std::size_t kLimits[] = {1, 7, 64, 4096, 0};

struct Input {
  std::string name;
  std::string text;
};

std::vector<Input> FilesUnder(const fs::path& folder) {
  std::vector<Input> inputs;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) inputs.push_back({entry.path().string(), ReadFile(entry.path().string())});
  }
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
  return inputs;
}

std::string Repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::string Nested(std::size_t depth, std::string_view inner = "1") {
  return Repeat("[", depth) + std::string(inner) + Repeat("]", depth);
}

std::string GraphsAnswer(std::size_t graphs, std::size_t versions) {
  const mockplm::Dataset dataset = ChainDataset(graphs, versions);
  std::vector<const mockplm::Graph*> all;
  for (const mockplm::Graph& graph : dataset.graphs) all.push_back(&graph);
  return mockplm::GraphsAnswer(all);
}

// Texts that put the cuts where they are hard: around the depth limit, members around a cut
// array, keys alike or escaped, elements longer than any window, and what is broken
// between windows.
std::vector<Input> Generated() {
  const std::string answer = GraphsAnswer(6, 3);
  const std::string graphs = answer.substr(answer.find('['), answer.rfind(']') - answer.find('[') + 1);
  const std::string big = "\"" + std::string(5000, 'x') + "\"";
  return {
      {"answer", answer},
      {"answer with spaces", " \n\t" + answer + " \r\n"},
      {"members around graphs", R"({"before":{"a":[1,2]},"n":1,"graphs":)" + graphs + R"(,"after":[3,4],"z":null})"},
      {"graphs twice", R"({"graphs":[1,2,3],"graphs":)" + graphs + "}"},
      {"escaped key", R"({"gr\u0061phs":)" + graphs + R"(,"\"q\\":1})"},
      {"key after cut array", R"({"graphs":)" + graphs + R"( , "graphs" : [])"},
      {"nothing after cut array", R"({"graphs":)" + graphs + R"( 1,"a":2})"},
      {"object after cut array", R"({"graphs":)" + graphs + R"({},"a":2})"},
      {"cut array closed by brace", R"({"graphs":)" + graphs.substr(0, graphs.size() - 1) + "}}"},
      {"huge element", "[" + big + ",1," + big + "]"},
      {"huge member", R"({"a":)" + big + R"(,"b":[)" + big + "," + big + "]}"},
      {"empty arrays", R"({"a":[ ],"b":[],"c":[[ ]], "d":[  ,]})"},
      {"empty root array", "[ \n ]"},
      {"empty root object", "{ \t }"},
      {"trailing comma in root array", "[1,2,3,]"},
      {"trailing comma in root object", R"({"a":1,})"},
      {"trailing comma in cut array", R"({"a":[1,2,3,4,5,6,7,8,9,10,]})"},
      {"leading comma", "[,1,2]"},
      {"double comma", "[1,,2]"},
      {"comma in cut array doubled", R"({"a":[1,2,,3]})"},
      {"garbage after root", "[1,2] x"},
      {"second root", "[1,2][3]"},
      {"unclosed root", "[1,2"},
      {"unclosed string", R"(["abc,1])"},
      {"closed twice", "[1]]"},
      {"mismatched root", "[1,2}"},
      {"mismatched member array", R"({"a":[1,2,3,4,5,6,7,8,9}})"},
      {"brackets in strings", R"(["[", "]", "{", ",", "\"[", "\\", "\\\"]"])"},
      {"backslash outside string", R"([1,\"a"])"},
      {"depth 1024", Nested(1024)},
      {"depth 1025", Nested(1025)},
      {"depth 1023 in member", "{\"a\":" + Nested(1023) + "}"},
      {"depth 1024 in member", "{\"a\":" + Nested(1024) + "}"},
      {"depth 1022 in member array", "{\"a\":[1," + Nested(1022) + "]}"},
      {"depth 1023 in member array", "{\"a\":[1," + Nested(1023) + "]}"},
      {"huge numbers", "[1e400,-1e400,18446744073709551615,18446744073709551616,-9223372036854775809,0.1e-400]"},
      {"numbers at cuts", "[1.,2]"},
      {"invalid UTF-8", "[\"a\",\"\xff\",\"b\"]"},
      {"invalid UTF-8 after root", "[1] \xc3"},
      {"lone surrogate", R"(["a","\ud800","b"])"},
      {"byte order mark", "\xef\xbb\xbf[1,2]"},
      {"scalar root", "  12345678901234567890123"},
      {"control character", "[1,\x01,2]"},
      {"nul between", std::string("[1,\0 2]", 7)},
      {"colon in array", "[1:2]"},
      {"object without colon", R"({"a" 1,"b":2})"},
      {"key not a string", R"({"a":1,2:3})"},
      {"many members", "{" + [] {
         std::string members;
         for (int i = 0; i < 300; ++i) members += (i ? ",\"k" : "\"k") + std::to_string(i % 50) + "\":[" + std::to_string(i) + "]";
         return members;
       }() + "}"},
  };
}

class JsonWindows : public testing::Test {
 protected:
  // Parses `input` through each form of parse at each limit, against the whole-text parse.
  static void ExpectAlike(const Input& input) {
    SCOPED_TRACE(input.name);
    const std::optional<std::string> oracle = OracleDump(input.text);
    for (const std::size_t limit : kLimits) {
      SCOPED_TRACE("window limit " + std::to_string(limit));
      const ScopedWindowLimit windows(limit);
      QOROmxAny viewed, kept, taken;
      const HRESULT viewedHr = QOROmxJson::parse(std::string_view(input.text), viewed);
      const QOROmxUTF8String utf8{QORUnicodeString(input.text)};
      const HRESULT keptHr = QOROmxJson::parse(utf8, kept);
      const HRESULT takenHr = QOROmxJson::parse(QOROmxUTF8String(QORUnicodeString(input.text)), taken);
      ASSERT_EQ(SUCCEEDED(viewedHr), oracle.has_value());
      ASSERT_EQ(SUCCEEDED(keptHr), oracle.has_value());
      ASSERT_EQ(SUCCEEDED(takenHr), oracle.has_value());
      if (!oracle) {
        EXPECT_TRUE(viewed.IsUnset() && kept.IsUnset() && taken.IsUnset());
        continue;
      }
      EXPECT_EQ(ValueDump(viewed, input.text), *oracle);
      EXPECT_EQ(ValueDump(kept, input.text), *oracle);
      // A copy reads alike once its root is gone.
      const QOROmxAny copy = taken;
      taken = QOROmxAny();
      EXPECT_EQ(ValueDump(copy, input.text), *oracle);
    }
  }
};

TEST_F(JsonWindows, SharedTestTextsReadAsWhole) {
  for (const Input& input : FilesUnder(QOR_SHARED_TESTDATA_DIR)) ExpectAlike(input);
}

TEST_F(JsonWindows, FuzzCorporaReadAsWhole) {
  for (const Input& input : FilesUnder(QOR_FUZZ_CORPUS_DIR)) ExpectAlike(input);
}

TEST_F(JsonWindows, GeneratedTextsReadAsWhole) {
  for (const Input& input : Generated()) ExpectAlike(input);
}

// An answer of many windows at the default limit, as the module gets them.
TEST_F(JsonWindows, LargeAnswerReadsAsWhole) {
  const std::string answer = GraphsAnswer(2600, 7);
  // Above the size up to which a text is read whole.
  ASSERT_GT(answer.size(), std::size_t{8} << 20);
  const std::optional<std::string> oracle = OracleDump(answer);
  ASSERT_TRUE(oracle);
  QOROmxAny root;
  ASSERT_EQ(QOROmxJson::parse(QOROmxUTF8String(QORUnicodeString(answer)), root), S_OK);
  EXPECT_EQ(ValueDump(root, answer), *oracle);
}

// Values of one windowed text read from many threads at once, each its own walk and lookups,
// while the text's kept window changes under them.
TEST_F(JsonWindows, ThreadsReadOneTextAtOnce) {
  const std::string answer = GraphsAnswer(40, 3);
  const std::optional<std::string> oracle = OracleDump(answer);
  ASSERT_TRUE(oracle);
  const ScopedWindowLimit windows(64);
  QOROmxAny root;
  ASSERT_EQ(QOROmxJson::parse(std::string_view(answer), root), S_OK);
  std::vector<std::string> dumps(4);
  std::vector<std::thread> readers;
  for (std::string& dump : dumps) {
    readers.emplace_back([&root, &answer, &dump] { dump = ValueDump(root, answer); });
  }
  for (std::thread& reader : readers) reader.join();
  for (const std::string& dump : dumps) EXPECT_EQ(dump, *oracle);
}

}  // namespace

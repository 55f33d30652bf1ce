// QOROmxJson::parse against the public JSON parsing test collection: y_ files must be
// accepted, n_ files refused, and i_ files (either outcome) must neither crash nor hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

// The build's setting QOR_JSON_TEST_SUITE_DIR names the collection's folder.
const fs::path kSuiteDir = fs::path(QOR_JSON_TEST_SUITE_DIR) / "test_parsing";
// Far beyond what any of these small files needs; a slower parse is as good as a hang.
constexpr std::chrono::seconds kParseBound{2};

struct Outcome {
  HRESULT hr;
  QOROmxAny root;
};

class JsonSuite : public testing::Test {
 protected:
  // A collection that is not where the build says is a failure: skipped, the suite would
  // pass without having parsed a file.
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(kSuiteDir))
        << "JSON test collection not found at " << kSuiteDir
        << "; it is kept outside the project: set QOR_JSON_TEST_SUITE_DIR to its folder";
  }

  // The suite's files whose names begin with `prefix`, sorted.
  static std::vector<fs::path> Files(const std::string& prefix) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(kSuiteDir)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.rfind(prefix, 0) == 0) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  static Outcome ParseFile(const fs::path& file) {
    const std::string text = ReadFile(file.string());
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    outcome.hr = QOROmxJson::parse(text, outcome.root);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kParseBound);
    // Reading the whole value must be as safe as parsing it.
    (void)outcome.root.ToText();
    return outcome;
  }
};

TEST_F(JsonSuite, AcceptsEveryValidText) {
  const std::vector<fs::path> files = Files("y_");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const Outcome outcome = ParseFile(file);
    EXPECT_EQ(outcome.hr, S_OK);
    // The compact text of an object or array is JSON again, and stable.
    const QOROmxAny::Kind kind = outcome.root.GetKind();
    if (kind != QOROmxAny::Kind::Object && kind != QOROmxAny::Kind::Array) continue;
    const std::string compact = outcome.root.ToText();
    QOROmxAny again;
    ASSERT_EQ(QOROmxJson::parse(compact, again), S_OK) << compact;
    EXPECT_EQ(again.ToText(), compact);
  }
}

TEST_F(JsonSuite, RefusesEveryInvalidText) {
  const std::vector<fs::path> files = Files("n_");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const Outcome outcome = ParseFile(file);
    EXPECT_LT(outcome.hr, 0);
    EXPECT_TRUE(outcome.root.IsUnset());
  }
}

TEST_F(JsonSuite, SurvivesEveryUndecidedText) {
  const std::vector<fs::path> files = Files("i_");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const Outcome outcome = ParseFile(file);
    EXPECT_EQ(FAILED(outcome.hr), outcome.root.IsUnset());
  }
}

}  // namespace

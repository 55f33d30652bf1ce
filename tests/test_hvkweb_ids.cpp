// The ids of `versions` and `record`: from the arguments and from --ids-from FILE or stdin,
// each asked once in one request, a million of them as well as two.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HvkwebFixture.h"
#include "Replay.h"
#include "TestEnv.h"
#include "WithoutRepeats.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

class HvkwebIdsTest : public HvkwebFixture {
 protected:
  // The body of the one version-graph POST the server saw; fails the test otherwise.
  static std::string PostedBody() {
    EXPECT_EQ(Seen("POST", kVersionGraphPath), 1);
    const std::vector<mockplm::RecordedRequest> posts = Posts();
    return posts.empty() ? std::string() : posts.front().body;
  }

  TempDir m_dir;
};

TEST_F(HvkwebIdsTest, IdsFromAFileJoinTheArgumentsInOneRequest) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* file;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"one id a line", {}, "p2\np5\n", {"p2", "p5"}},
      {"no line feed at the end", {}, "p2\np5", {"p2", "p5"}},
      {"blank and comment lines skipped", {}, "# graphs g1, g2\n\np2\n   \n  # p3\n\t\np5\n", {"p2", "p5"}},
      {"blanks and CR trimmed", {}, "  p2\t\r\n\tp5  \r\n\r\n", {"p2", "p5"}},
      {"arguments first", {"p5", "p1"}, "p3\n", {"p5", "p1", "p3"}},
      {"repeats asked once, first place kept", {"p3", "p1"}, "p1\np2\np3\np2\n", {"p3", "p1", "p2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    std::vector<std::string> args = {"versions", "--format", "json", "--ids-from",
                                     m_dir.Write("ids.txt", c.file)};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult run = RunHvkweb(Live(args));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectOneExchange();
    EXPECT_EQ(PostedBody(), VersionGraphBody(c.asked));
    EXPECT_THAT(run.out,
                StartsWith("{\"populate\": \"0x00000000\", \"versions\": {\"" + c.asked.front() + "\""));
  }
}

TEST_F(HvkwebIdsTest, DashReadsTheIdsFromStdin) {
  for (const char* command : {"versions", "record"}) {
    SCOPED_TRACE(command);
    Server().ClearRequests();
    std::vector<std::string> args = {command, "--ids-from", "-"};
    if (std::string(command) == "record") args.insert(args.end(), {"--out", m_dir.Path() + "/rec"});
    const ProcessResult run =
        RunHvkweb(Live(args), {}, m_dir.Write("stdin.txt", "p4\n# and its successor\np5\n"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(PostedBody(), VersionGraphBody({"p4", "p5"}));
  }
}

TEST_F(HvkwebIdsTest, RefusedIdsAreUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string empty = m_dir.Write("empty.txt", "# nothing yet\n\n");
  const std::string blank = m_dir.Write("blank.txt", "p1\n\np 2\n");
  const std::string control = m_dir.Write("control.txt", "p1\x01\n");
  const Case cases[] = {
      {"no id in the file",
       {"versions", "--ids-from", empty},
       "ID is required: no id among the arguments nor in " + empty},
      {"no id for record", {"record", "--out", m_dir.Path(), "--ids-from", empty}, "ID is required"},
      {"a blank inside an id",
       {"versions", "--ids-from", blank, "p1"},
       blank + ":3: id \"p 2\" holds a blank"},
      {"a control character",
       {"versions", "--ids-from", control},
       // The error line shows the control character escaped.
       control + ":1: id \"p1\\x01\" holds a blank or a control"},
      {"no such file",
       {"versions", "--ids-from", m_dir.Path() + "/missing.txt"},
       "--ids-from: cannot read " + m_dir.Path() + "/missing.txt: No such file or directory"},
      {"a folder", {"versions", "--ids-from", m_dir.Path()}, "--ids-from: cannot read " + m_dir.Path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(Live(c.args));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, StartsWith("hvkweb: error: "));
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, HasSubstr(" (0x80070057)\n"));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebIdsTest, AMillionIdsAreAskedOnceEachInOneRequest) {
  // A million lines: 200,000 distinct ids, then each again four times in other orders and
  // spellings. The simulator file answers only the request that asks each id once, in the
  // order of its first line; the output holds one row an id.
  constexpr int kDistinct = 200000;
  std::vector<std::string> ids;
  ids.reserve(kDistinct);
  std::string lines;
  for (int i = 0; i < kDistinct; ++i) {
    ids.push_back("m" + std::to_string(i));
    lines += ids.back() + "\n";
  }
  for (int i = kDistinct - 1; i >= 0; --i) lines += ids[i] + "\r\n";
  for (int i = 0; i < kDistinct; ++i) lines += "  " + ids[(i * 7919) % kDistinct] + "\t\n";
  for (int round = 0; round < 2; ++round) {
    for (const std::string& id : ids) lines += "# again\n" + id + "\n";
  }
  const std::string idsFile = m_dir.Write("ids.txt", lines);
  WriteReplayFile(m_dir.Path(),
                  {VersionGraphBody(ids), "200", "OK", R"({"graphs":[{"item":{"vid":"g"},"versions":[{"id":"m7"}]}]})"});

  const ProcessResult run = RunHvkweb({"versions", "--ids-from", idsFile}, Replay(m_dir.Path()));
  EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
  // The output is large: each check says only whether it holds.
  const std::string& out = run.out;
  EXPECT_TRUE(out.starts_with("populate: 0x00000000 (ok)\n\nID  ")) << out.substr(0, 200);
  EXPECT_NE(out.find("\nm7       g                       yes        m7\n"), std::string::npos);
  EXPECT_TRUE(
      out.ends_with("\nm199999  error 0x80004005        not found  not found\n\n"
                    "versions without ancestor: m7\n"))
      << out.substr(out.size() - std::min<std::size_t>(out.size(), 200));
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kDistinct + 5);
}

// Counts the comparisons of a repeat test: with hashing, about one an item; a search
// through what was seen would make them grow with the square of the count.
struct Counted {
  int value = 0;
  static inline std::size_t comparisons = 0;
  bool operator==(const Counted& other) const {
    ++comparisons;
    return value == other.value;
  }
};
struct CountedHash {
  std::size_t operator()(const Counted& item) const { return std::hash<int>{}(item.value); }
};

TEST(WithoutRepeats, ComparesAboutOnceAnItem) {
  constexpr int kItems = 20000;
  std::vector<Counted> items;
  for (int i = 0; i < kItems; ++i) items.push_back({i});
  for (int i = 0; i < kItems; i += 2) items.push_back({i});
  Counted::comparisons = 0;
  const std::vector<Counted> unique = hvkweb::WithoutRepeats<Counted, CountedHash>(items);
  ASSERT_EQ(unique.size(), static_cast<std::size_t>(kItems));
  for (int i = 0; i < kItems; ++i) EXPECT_EQ(unique[i].value, i);
  EXPECT_LT(Counted::comparisons, 4u * items.size());
}

}  // namespace

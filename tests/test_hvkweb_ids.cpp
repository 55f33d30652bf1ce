// The ids of `versions` and `record`: from the arguments and from --ids-from FILE or stdin,
// each asked once in one request, a million of them as well as two.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "HvkwebFixture.h"
#include "Replay.h"
#include "Sanitizers.h"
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

TEST_F(HvkwebIdsTest, InputsThatCouldNeverBeReadWholeAreRefusedUnread) {
  // A sparse file of 10 GiB reads as that many NULs; /dev/zero never ends. Each is refused
  // by what the opened descriptor tells, before hvkweb grows.
  const std::string sparse = m_dir.Write("sparse.txt", "");
  ASSERT_EQ(truncate(sparse.c_str(), off_t{10} << 30), 0);
  const std::string small = m_dir.Write("small.txt", "p1\np2\np3\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"a sparse file above the default limit",
       {"versions", "--ids-from", sparse},
       "--ids-from: cannot read " + sparse + ": it holds more than 1073741824 bytes, the limit of --max-input"},
      {"a device", {"versions", "--ids-from", "/dev/zero"}, "cannot read /dev/zero: it is a character device"},
      {"a folder", {"record", "--out", m_dir.Path() + "/rec", "--ids-from", m_dir.Path()}, "it is a folder"},
      {"a file above a lowered limit",
       {"versions", "--max-input", "8", "--ids-from", small},
       "it holds more than 8 bytes, the limit of --max-input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkwebMeasured(Live(c.args));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, HasSubstr(" (0x80070057)\n"));
    if (!kUnderSanitizer) {
      EXPECT_LT(run.peakRssKib, 100 * 1024);
    }
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebIdsTest, StdinAndFifosAreReadWithinTheLimit) {
  // Eight bytes: within a limit of 8, over one of 7; from stdin and from a FIFO, which is
  // read as a stream once its writer comes.
  const std::string lines = "p4\np5\n#\n";
  const std::string stdinFile = m_dir.Write("stdin.txt", lines);
  const std::string fifo = m_dir.Path() + "/ids.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* source;
    const char* limit;
    bool taken;
  };
  const Case cases[] = {
      {"stdin within", "-", "8", true},
      {"stdin over", "-", "7", false},
      {"a FIFO within", fifo.c_str(), "8", true},
      {"a FIFO over", fifo.c_str(), "7", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    // The writer can open only once hvkweb has opened the FIFO to read, and then waits a
    // little: hvkweb must wait for what it writes rather than take the FIFO for empty.
    std::thread writer([&] {
      if (c.source != fifo) return;
      for (int tries = 0; tries < 1000; ++tries) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        close(fd);
        return;
      }
      ADD_FAILURE() << "hvkweb never opened the FIFO";
    });
    const ProcessResult run =
        RunHvkweb(Live({"versions", "--max-input", c.limit, "--ids-from", c.source}), {}, stdinFile);
    writer.join();
    if (c.taken) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(PostedBody(), VersionGraphBody({"p4", "p5"}));
      continue;
    }
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("--ids-from: cannot read " + std::string(c.source == fifo ? fifo : "stdin") +
                                   ": it holds more than 7 bytes, the limit of --max-input"));
    EXPECT_TRUE(Server().Requests().empty());
  }
}

TEST_F(HvkwebIdsTest, ARefusedIdIsQuotedShort) {
  // 300 MB of NULs make one line that holds no physical id.
  const std::string nuls = m_dir.Path() + "/nuls.txt";
  {
    std::ofstream file(nuls, std::ios::binary);
    const std::string block(1 << 20, '\0');
    for (int i = 0; i < 300; ++i) file << block;
    ASSERT_TRUE(file.good());
  }
  const std::string nulEscapes = [] {
    std::string escapes;
    for (int i = 0; i < 64; ++i) escapes += "\\x00";
    return escapes;
  }();
  const std::string longId = std::string(100, 'a') + " b";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"a file of NULs",
       {"versions", "--ids-from", nuls},
       nuls + ":1: id \"" + nulEscapes + "...\" (314572800 bytes) holds a blank or a control character"},
      {"a long argument",
       {"versions", longId},
       "id \"" + longId.substr(0, 64) + "...\" (102 bytes) holds a blank or a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(Live(c.args));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_LT(run.err.size(), 1000u);
  }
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

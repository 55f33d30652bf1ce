// Replay for people: a run answered from a simulator file says so; a replay that fails
// says why from the file itself; the replay command that `record` prints can be pasted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HvkwebFixture.h"
#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "Replay.h"
#include "TestEnv.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

constexpr const char* kAnswer =
    R"({"graphs":[{"item":{"vid":"g2"},"versions":[{"id":"p4"},{"id":"p5","ancestors":[{"id":"p4","semantic":"S4"}]}]}]})";

// The request for `ids` and an answer to it, by default kAnswer with 200 OK.
qorwire::SimulatorExchange Recording(const std::vector<std::string>& ids, std::string code = "200",
                                     std::string statusText = "OK", std::string body = kAnswer) {
  return {VersionGraphBody(ids), std::move(code), std::move(statusText), std::move(body)};
}

using HvkwebReplayTest = HvkwebFixture;

// PATHs and the word for the program that a printed command should then use: the bare
// name only when the shell would find this very hvkweb by it.
struct PathCase {
  const char* name;
  std::string path;
  std::string program;
};

std::vector<PathCase> PathCases(const TempDir& dir) {
  // Another program of the same name, found first.
  const std::string other = dir.Path() + "/other";
  mkdir(other.c_str(), 0755);
  chmod(dir.Write("other/hvkweb", "#!/bin/sh\nexit 3\n").c_str(), 0755);
  const std::string system = ":/usr/bin:/bin";
  return {{"not on PATH", "/usr/bin:/bin", QOR_BIN_DIR "/hvkweb"},
          {"on PATH", QOR_BIN_DIR + system, "hvkweb"},
          {"another hvkweb first on PATH", other + ":" + QOR_BIN_DIR + system, QOR_BIN_DIR "/hvkweb"}};
}

TEST_F(HvkwebReplayTest, AReplayedRunSaysSoOnStderr) {
  TempDir dir;
  WriteReplayFile(dir.Path(), Recording({"p5"}));
  const std::string note = "hvkweb: answered by replay from " + qorwire::SimulatorFilePath(dir.Path()) +
                           " (RBK_ODT_IN and TST_WEBMANAGER_CREATEFORODT are set)";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"versions", {"versions", "p5"}, note + "\n"},
      {"versions with --server", Live({"versions", "p5"}), note + "; --server was not used\n"},
      {"request", {"request", kVersionGraphPath, VersionGraphBody({"p5"})}, "200 OK\n" + note + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(c.args, Replay(dir.Path()));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_THAT(run.out, HasSubstr("p4"));
  }
  EXPECT_TRUE(Server().Requests().empty());
}

// A recording replays under the answer limit it was made with: the replay reads within the
// --max-answer in force, not within a fixed size.
TEST_F(HvkwebReplayTest, TheReplayReadsWithinTheAnswerLimitInForce) {
  TempDir dir;
  WriteReplayFile(dir.Path(), Recording({"p5"}));
  const std::string file = qorwire::SimulatorFilePath(dir.Path());
  const std::size_t size = std::filesystem::file_size(file);
  struct Case {
    const char* name;
    std::size_t limit;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {"the file's size", size, 0, "hvkweb: answered by replay from " + file},
      {"a byte less", size - 1, 1,
       "the replay refuses " + file + ": it is larger than the answer limit of " + std::to_string(size - 1) +
           " bytes (--max-answer)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run =
        RunHvkweb({"versions", "--max-answer", std::to_string(c.limit), "p5"}, Replay(dir.Path()));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.err));
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebReplayTest, AFailedReplaySaysWhyFromTheFile) {
  struct Case {
    const char* name;
    // The simulator file's text; nullopt for no file.
    std::optional<std::string> file;
    std::vector<std::string> asked;
    // "%f" stands for the file's path, "%d" for its folder.
    std::string why;
    // Where RBK_ODT_REC points, below the case's folder; unset when null.
    const char* folder = "";
  };
  const std::string fileName = qorwire::SimulatorFileName();
  const Case cases[] = {
      {"no folder named",
       std::nullopt,
       {"p5"},
       "RBK_ODT_REC names no folder to read simulator.txt from",
       nullptr},
      {"no such folder",
       std::nullopt,
       {"p5"},
       "the replay looks for simulator.txt in the folder %d/gone (RBK_ODT_REC), which does not exist",
       "gone"},
      {"no file", std::nullopt, {"p5"}, "the replay looks for %f, which does not exist"},
      {"a file for a folder",
       ReplayFileText(Recording({"p5"})),
       {"p5"},
       "the replay looks for simulator.txt in the folder %f (RBK_ODT_REC), which is no folder",
       fileName.c_str()},
      {"a key left empty",
       ReplayFileText(Recording({"p5"}, "", "", "")) + qorwire::SimulatorLine(qorwire::kOutputCodeKey, ""),
       {"p5"},
       "%f:2 leaves JsonOutputCode empty, so the replay refuses the file"},
      {"no request",
       ReplayFileText({"", "200", "OK", kAnswer}),
       {"p5"},
       "%f records no request (it has no JsonInputContent line)"},
      {"not a version-graph request",
       ReplayFileText({R"({"items":[]})", "200", "OK", kAnswer}),
       {"p5"},
       "the request recorded in %f asks for no version graphs"},
      {"other ids",
       ReplayFileText(Recording({"p1", "p2", "p3"})),
       {"p2", "p4"},
       "the request recorded in %f differs from the one sent: ids recorded but not asked: p1, p3; asked but "
       "not "
       "recorded: p4"},
      {"many other ids",
       ReplayFileText(Recording({"q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8"})),
       {"p2"},
       "the request recorded in %f differs from the one sent: ids recorded but not asked: q1, q2, q3, q4, q5 "
       "and 3 "
       "more; asked but not recorded: p2"},
      {"fewer ids",
       ReplayFileText(Recording({"p2"})),
       {"p2", "p5"},
       "differs from the one sent: asked but not recorded: p5"},
      {"status 500",
       ReplayFileText(Recording({"p5"}, "500", "Internal Server Error", "{}")),
       {"p5"},
       "the answer recorded in %f has the status 500 Internal Server Error; only 200 serves"},
      {"no status",
       ReplayFileText(Recording({"p5"}, "", "", "")),
       {"p5"},
       "the answer recorded in %f has no status; only 200 serves"},
      {"not JSON",
       ReplayFileText(Recording({"p5"}, "200", "OK", "oops")),
       {"p5"},
       "the answer recorded in %f is not JSON"},
      {"no graphs",
       ReplayFileText(Recording({"p5"}, "200", "OK", R"({"items":[]})")),
       {"p5"},
       "the answer recorded in %f holds no version graphs"},
      {"other spelling",
       ReplayFileText({R"({"graphRequests":[{"id":"p5"}]})", "200", "OK", kAnswer}),
       {"p5"},
       "the request recorded in %f asks the same ids in the same order but not in the same text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.file) WriteReplayFile(dir.Path(), *c.file);
    EnvChanges env = Replay(dir.Path() + (c.folder && *c.folder ? std::string("/") + c.folder : ""));
    if (c.folder == nullptr) env.back().second = std::nullopt;
    std::vector<std::string> args = {"versions", "--format", "json"};
    args.insert(args.end(), c.asked.begin(), c.asked.end());
    const ProcessResult run = RunHvkweb(args, env);

    std::string why = c.why;
    for (const auto& [mark, text] :
         {std::pair<std::string, std::string>{"%f", qorwire::SimulatorFilePath(dir.Path())}, {"%d", dir.Path()}}) {
      if (const auto at = why.find(mark); at != std::string::npos) why.replace(at, mark.size(), text);
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, StartsWith("hvkweb: error: the version graphs could not be fetched by replay: "));
    EXPECT_THAT(run.err, HasSubstr(why));
    EXPECT_THAT(run.err, testing::EndsWith(" (0x80004005)\n"));
    EXPECT_THAT(run.out, StartsWith("{\"populate\": \"0x80004005\""));
  }
  EXPECT_TRUE(Server().Requests().empty());
}

// --replay DIR is the three variables set by hvkweb: the module still reads them.
TEST_F(HvkwebReplayTest, ReplayOptionAnswersAsTheVariablesDo) {
  TempDir dir;
  WriteReplayFile(dir.Path(), Recording({"p5"}));
  const std::string note = "hvkweb: answered by replay from " + qorwire::SimulatorFilePath(dir.Path());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {"versions", {"versions", "--replay", dir.Path(), "p5"}, "p5  g2"},
      {"versions with --server", Live({"versions", "--replay", dir.Path(), "p5"}), "p5  g2"},
      {"request", {"request", "--replay", dir.Path(), kVersionGraphPath, VersionGraphBody({"p5"})}, "\"p4\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult byOption = RunHvkweb(c.args);
    EXPECT_EQ(byOption.exitCode, 0) << byOption.err;
    EXPECT_THAT(byOption.out, HasSubstr(c.out));
    EXPECT_THAT(byOption.err, HasSubstr(note));
    // The same run with the variables instead of the option.
    std::vector<std::string> args = c.args;
    const auto option = std::find(args.begin(), args.end(), "--replay");
    args.erase(option, option + 2);
    const ProcessResult byVariables = RunHvkweb(args, Replay(dir.Path()));
    EXPECT_EQ(byVariables.out, byOption.out);
    EXPECT_THAT(byOption.err, HasSubstr(" (--replay)"));
    std::string err = byOption.err;
    err.replace(err.find("--replay"), 8, "RBK_ODT_IN and TST_WEBMANAGER_CREATEFORODT are set");
    EXPECT_EQ(byVariables.err, err);
  }
  EXPECT_TRUE(Server().Requests().empty());
  for (const char* command : {"versions", "request"}) {
    SCOPED_TRACE(command);
    EXPECT_THAT(RunHvkweb({command, "--help"}).out, HasSubstr("--replay DIR"));
  }
}

// The recording answers the request it holds: asked ids among its ids are answered, each
// shown once in the order asked, and only they.
TEST_F(HvkwebReplayTest, AskedIdsAmongTheRecordedOnesAreAnswered) {
  TempDir dir;
  WriteReplayFile(dir.Path(), Recording({"p5", "p4", "p2"}));
  struct Case {
    const char* name;
    std::vector<std::string> asked;
    std::string table;
  };
  const Case cases[] = {
      {"one of them",
       {"p4"},
       "ID  FIRST VERSION OF GRAPH  IS FIRST  VERSIONS\n"
       "p4  g2                      yes       p4\n"
       "                                      p5\n"},
      {"another order",
       {"p4", "p5"},
       "ID  FIRST VERSION OF GRAPH  IS FIRST  VERSIONS\n"
       "p4  g2                      yes       p4\n"
       "                                      p5\n"
       "p5  g2                      no        p4\n"
       "                                      p5\n"},
      // Recorded, yet the recorded answer holds no graph of it.
      {"one the answer lacks",
       {"p2"},
       "ID  FIRST VERSION OF GRAPH  IS FIRST   VERSIONS\n"
       "p2  not found               not found  not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"versions", "--replay", dir.Path()};
    args.insert(args.end(), c.asked.begin(), c.asked.end());
    const ProcessResult run = RunHvkweb(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.table + "\nversions without ancestor: p4\n");
  }
  EXPECT_TRUE(Server().Requests().empty());
}

// What keeps a replay from being selected or from reading its file is named.
TEST_F(HvkwebReplayTest, AMissingPieceOfTheReplayIsNamed) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    EnvChanges env;
    int exitCode;
    std::string why;
  };
  const Case cases[] = {
      {"only the first variable", {"versions", "p5"}, {{qorwire::kReplayInputVariable, "1"}}, 2,
       "hvkweb versions: error: no server: RBK_ODT_IN is set but TST_WEBMANAGER_CREATEFORODT is not"},
      {"only the second variable", {"request", "/x", "{}"}, {{qorwire::kReplayCreateVariable, "1"}}, 2,
       "hvkweb request: error: no server: TST_WEBMANAGER_CREATEFORODT is set but RBK_ODT_IN is not"},
      {"neither", {"versions", "p5"}, {}, 2, "or --replay DIR"},
      {"no such folder", {"versions", "--replay", dir.Path() + "/gone", "p5"}, {}, 1,
       "the folder " + dir.Path() + "/gone (RBK_ODT_REC), which does not exist"},
      {"no file", {"versions", "--replay", dir.Path(), "p5"}, {}, 1,
       "the replay looks for " + qorwire::SimulatorFilePath(dir.Path()) + ", which does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(c.args, c.env);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_THAT(run.err, HasSubstr(c.why));
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(HvkwebReplayTest, AFailedRequestReplaySaysWhereTheBodiesPart) {
  TempDir dir;
  WriteReplayFile(dir.Path(), Recording({"p5"}));
  const std::string file = qorwire::SimulatorFilePath(dir.Path());
  struct Case {
    const char* name;
    std::string body;
    std::string why;
  };
  const Case cases[] = {
      {"another id", VersionGraphBody({"p4"}),
       "the request recorded in " + file + " differs from the body sent from its byte 29 on"},
      {"a line feed at the end", VersionGraphBody({"p5"}) + "\n",
       "the request recorded in " + file +
           " is the body sent without the blanks at its ends, which a simulator "
           "file cannot hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run =
        RunHvkweb({"request", kVersionGraphPath, "@" + dir.Write("body.json", c.body)}, Replay(dir.Path()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "hvkweb: error: the request failed: by replay: " + c.why + " (0x80004005)\n");
  }
}

TEST_F(HvkwebReplayTest, RecordPrintsAReplayCommandToPaste) {
  TempDir dir;
  const std::string out = dir.Path() + "/it's here";
  const std::string ids = dir.Write("ids.txt", "p4\n");
  for (const PathCase& c : PathCases(dir)) {
    SCOPED_TRACE(c.name);
    // Each case records into the same folder again.
    const ProcessResult recorded =
        RunHvkweb(Live({"record", "--force", "--out", out, "p5", "--ids-from", ids}), {{"PATH", c.path}});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const std::string marker = "; replay with:\n  ";
    const auto at = recorded.out.find(marker);
    ASSERT_NE(at, std::string::npos) << recorded.out;
    const std::string command = recorded.out.substr(
        at + marker.size(), recorded.out.find('\n', at + marker.size()) - at - marker.size());
    EXPECT_EQ(command, c.program + " versions --replay '" + dir.Path() + "/it'\\''s here' p5 --ids-from " + ids);

    Server().ClearRequests();
    const ProcessResult replayed =
        RunProgram({"/bin/sh", "-c", command}, HvkwebEnv({{"PATH", c.path}}));
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out.substr(0, recorded.out.find("\nrecorded in ")));
    EXPECT_THAT(replayed.err, StartsWith("hvkweb: answered by replay from " + qorwire::SimulatorFilePath(out)));
    EXPECT_TRUE(Server().Requests().empty());
  }
}

TEST(HvkwebHints, DemoNamesTheProgramAsTheShellFindsIt) {
  TempDir dir;
  for (const PathCase& c : PathCases(dir)) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb({"demo"}, {{"PATH", c.path}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("\n$ " + c.program + " versions --server http://127.0.0.1:"));
    EXPECT_THAT(run.out, HasSubstr("\n  " + c.program + " mock-server --port 8080 &\n  " + c.program +
                                   " versions --server http://127.0.0.1:8080/plm --security-context "));
  }
}

}  // namespace

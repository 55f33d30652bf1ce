// Requests answered from the simulator file, with no server.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "HresultText.h"
#include "PlmServerFixture.h"
#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"
#include "Replay.h"
#include "Sanitizers.h"
#include "TestEnv.h"

namespace {

using namespace std::string_literals;
using qorwire::kInputContentKey;
using qorwire::kOutputCodeKey;
using qorwire::kOutputContentKey;
using qorwire::kOutputStatusKey;
using qorwire::SimulatorLine;

const char* const kBody = "{ \"graphRequests\":[{\"id\": \"p1\"}] }";

struct Outcome {
  HRESULT hr;
  std::string code;
  std::string status;
  std::string content;
};

class ReplayTest : public PlmServerFixture {
 protected:
  void SetUp() override {
    LoadHvkWebModule();
    PlmServerFixture::SetUp();
    ASSERT_EQ(QORCreateComponent("QOREHvkWebManager", m_webManager), S_OK);
  }

  // Replays one request from a simulator file holding exactly `file`, odd as it may be.
  Outcome Replay(const std::string& file, const std::string& body = kBody) {
    WriteReplayFile(m_dir.Path(), file);
    return ReplayFrom(m_dir.Path(), body);
  }

  // An empty value of the second switch selects replay too.
  Outcome ReplayFrom(const std::optional<std::string>& dir, const std::string& body) {
    const ScopedReplay replay(dir, "");
    QOROmxOHMap headers;
    QORHvkWebResource request;
    const QORUnicodeString path(qorwire::VersionGraphRequestPath());
    EXPECT_EQ(request.Initialize(path, QORUnicodeString(body), headers, true), S_OK);
    QORHvkWebResponse response;
    Outcome outcome{m_webManager->ExecuteRequest(request, response), "", "", ""};
    QORUnicodeString code, status, content;
    if (SUCCEEDED(response.GetData(code, status, content)))
      outcome = {outcome.hr, code.Str(), status.Str(), content.Str()};
    return outcome;
  }

  // The file of an exchange of kBody, through the writer.
  static std::string Exchange(const std::string& code, const std::string& content) {
    return ReplayFileText({kBody, code, "OK", content});
  }

  QOROmxSR<QORIHvkWebManager> m_webManager;
  TempDir m_dir;
};

TEST_F(ReplayTest, FileFormatCases) {
  const std::string in = SimulatorLine(kInputContentKey, kBody);
  struct Case {
    const char* name;
    std::string file;
    Outcome expected;
  };
  const Case cases[] = {
      {"blanks around the equals sign",
       kInputContentKey + " = "s + kBody + "  \n" + kOutputCodeKey + " = 200\n " + kOutputStatusKey +
           " =OK\n" + kOutputContentKey + "= {\"graphs\":[]}\t\n",
       {S_OK, "200", "OK", "{\"graphs\":[]}"}},
      {"a later line wins", in + SimulatorLine(kOutputCodeKey, "404") + SimulatorLine(kOutputCodeKey, "200"),
       {S_OK, "200", "", ""}},
      {"blanks only fail even when a later line sets the key",
       in + kOutputCodeKey + " =   \n" + SimulatorLine(kOutputCodeKey, "200"), {E_FAIL, "", "", ""}},
      {"a value naming another key sets that key too",
       in + SimulatorLine(kOutputCodeKey, "200") +
           SimulatorLine(kOutputContentKey, "{\"note\":\""s + kOutputCodeKey + "\"}"),
       {S_OK, kOutputContentKey + "{\"note\":\"\"}"s, "", "{\"note\":\""s + kOutputCodeKey + "\"}"}},
      {"text before the key stays in the value", in + "recorded: " + SimulatorLine(kOutputStatusKey, "OK"),
       {S_OK, "", "recorded: OK", ""}},
      {"an equals sign inside the body survives", in + SimulatorLine(kOutputContentKey, "{\"expr\":\"a=b\"}"),
       {S_OK, "", "", "{\"expr\":\"a=b\"}"}},
      {"key names are case-sensitive", in + "jsonoutputcode=500\n" + SimulatorLine(kOutputCodeKey, "201"),
       {S_OK, "201", "", ""}},
      {"CRLF line ends", kInputContentKey + "="s + kBody + "\r\n" + kOutputCodeKey + "=200\r\n",
       {S_OK, "200", "", ""}},
      {"lines without a key are ignored", "# recorded by hand\n\n" + in + "garbage\n",
       {S_OK, "", "", ""}},
      {"a recorded 404 is handed on", Exchange("404", "{\"error\":1}"),
       {S_OK, "404", "OK", "{\"error\":1}"}},
      {"a different recorded body",
       SimulatorLine(kInputContentKey, "{}") + SimulatorLine(kOutputCodeKey, "200"), {E_FAIL, "", "", ""}},
      {"no input content answers only an empty body", SimulatorLine(kOutputCodeKey, "200"),
       {E_FAIL, "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = Replay(c.file);
    EXPECT_EQ(got.hr, c.expected.hr);
    EXPECT_EQ(got.code, c.expected.code);
    EXPECT_EQ(got.status, c.expected.status);
    EXPECT_EQ(got.content, c.expected.content);
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(ReplayTest, RequestBodiesThatCanNeverMatch) {
  const std::string file = Exchange("200", "{}");
  for (const std::string& body : {std::string("{ \"graphRequests\":\n[] }"), std::string(" ") + kBody,
                                 std::string(kBody) + " "}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(Replay(file, body).hr, E_FAIL);
  }
  // Without the input content only the empty body matches.
  EXPECT_EQ(Replay(SimulatorLine(kOutputCodeKey, "204"), "").hr, S_OK);
}

TEST_F(ReplayTest, MissingFileOrFolderFailsWithoutTouchingTheServer) {
  EXPECT_EQ(ReplayFrom(m_dir.Path(), kBody).hr, E_FAIL);
  EXPECT_EQ(ReplayFrom(std::nullopt, kBody).hr, E_FAIL);
  // An empty folder name must not fall back to the working directory.
  EXPECT_EQ(ReplayFrom(std::string(), kBody).hr, E_FAIL);
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(ReplayTest, ArbitraryBytesAreHandledAsBytes) {
  std::string file = Exchange("200", "{\"x\":\"\xff\xfe\"}");
  file += SimulatorLine(kOutputStatusKey, std::string_view("O\0K", 3));
  file += "\x80\x81\x82 "s + kOutputStatusKey + " \xc3\x28=\n";
  const Outcome got = Replay(file);
  // Bytes that are no blank are kept as they are, whatever their encoding.
  EXPECT_EQ(got.hr, S_OK);
  EXPECT_EQ(got.status, "\x80\x81\x82  \xc3\x28");
  EXPECT_EQ(got.content, "{\"x\":\"\xff\xfe\"}");
}

TEST_F(ReplayTest, ReplaysAnAnswerOfTensOfMegabytesOnOneLine) {
  std::string content = "{\"graphs\":[";
  while (content.size() < 24u * 1024 * 1024) content += "{\"item\":{\"vid\":\"g\"},\"versions\":[]},";
  content.back() = ']';
  content += '}';
  const Outcome got = Replay(Exchange("200", content));
  EXPECT_EQ(got.hr, S_OK);
  EXPECT_EQ(got.content.size(), content.size());
}

// A file of `bytes` bytes that takes no room on the disk.
void MakeSparseFile(const std::string& path, off_t bytes) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ftruncate(fileno(file), bytes), 0);
  std::fclose(file);
}

// Makes this process another user's, which no file mode lets root be: chmod keeps nobody but
// other users out. The process's own /proc files stay its own to read.
bool BecomeAnotherUser() {
  constexpr uid_t kNobody = 65534;
  return setresgid(kNobody, kNobody, kNobody) == 0 && setresuid(kNobody, kNobody, kNobody) == 0 &&
         prctl(PR_SET_DUMPABLE, 1) == 0;
}

// Only a regular file no larger than an answer is read: whatever else stands under the name
// fails the replay before a byte of it is read. Each case runs in a child process of its own,
// so that a read that never ends, or that fills the memory, fails that case within its bound.
TEST_F(ReplayTest, OnlyARegularFileOfAnAnswersSizeIsRead) {
  const std::string file = qorwire::SimulatorFilePath(m_dir.Path());
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string body;
    HRESULT hr;
    bool asAnotherUser = false;
  };
  const Case cases[] = {
      {"a directory", [&] { ASSERT_EQ(mkdir(file.c_str(), 0755), 0); }, "", E_FAIL},
      {"a FIFO that no one writes", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, "", E_FAIL},
      {"a link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0); }, "", E_FAIL},
      {"a file one byte larger than an answer may be", [&] { MakeSparseFile(file, (off_t{1} << 30) + 1); }, "",
       E_FAIL},
      {"a file this user may not read",
       [&] {
         WriteReplayFile(m_dir.Path(), {kBody, "200", "OK", "{}"});
         ASSERT_EQ(chmod(file.c_str(), 0), 0);
         ASSERT_EQ(chmod(m_dir.Path().c_str(), 0755), 0);
       },
       kBody, E_FAIL, true},
      // A regular file, read, that holds no key: it answers the empty body alone.
      {"an empty file", [&] { m_dir.Write(qorwire::SimulatorFileName(), ""); }, "", S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file);
    c.make();
    const ChildOutcome got = RunInChild(
        [&]() -> std::string {
          // A read that fills the memory then fails at once instead of taking the machine's.
          if (!kUnderSanitizer && !LimitAddressSpace(std::size_t{256} << 20)) return "no memory limit";
          if (c.asAnotherUser && geteuid() == 0 && !BecomeAnotherUser()) return "cannot become another user";
          HRESULT hr = S_OK;
          const long long read = BytesReadBy([&] { hr = ReplayFrom(m_dir.Path(), c.body).hr; });
          return HresultText(hr) + ", " + std::to_string(read) + " bytes read";
        },
        std::chrono::seconds(20));
    EXPECT_EQ(got.Describe(), HresultText(c.hr) + ", 0 bytes read");
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(ReplayTest, ThreadsReplayTheSameFileAtOnce) {
  WriteReplayFile(m_dir.Path(), {kBody, "200", "OK", "{\"graphs\":[]}"});
  const ScopedReplay replay(m_dir.Path());
  std::atomic<int> succeeded{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      const auto webManager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
      QOROmxOHMap headers;
      QORHvkWebResource request;
      (void)request.Initialize(QORUnicodeString(qorwire::VersionGraphRequestPath()), kBody, headers, true);
      for (int i = 0; i < 50; ++i) {
        QORHvkWebResponse response;
        if (webManager && webManager->ExecuteRequest(request, response) == S_OK) ++succeeded;
      }
      QORHvkReleaseThreadWebManager();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(succeeded.load(), 8 * 50);
}

}  // namespace

// The wire formats as the PLM server and the recorded files spell them. Everything else
// spells them through QORHvkWireFormat.h, so a constant changed by mistake would pass every
// other test: here each is held against its text. Then the one writer of simulator files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HresultText.h"
#include "QORHttpSettings.h"
#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"
#include "ReplayExplanation.h"
#include "Replay.h"
#include "Sanitizers.h"
#include "TestEnv.h"

namespace {

// The expected side is spelled out as literals on purpose. Building it from the constants would
// compare them with themselves.
TEST(WireFormat, EveryTextIsTheOneTheOtherSideExpects) {
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"CSRF resource", qorwire::kCsrfPath, "/resources/v1/application/CSRF"},
      {"version-graph resource", qorwire::kVersionGraphPath, "/resources/v1/kvrt/versiongraph"},
      {"version-graph target", qorwire::VersionGraphTarget(),
       "/resources/v1/kvrt/versiongraph?withIsLastVersion=1&withCopyFrom=1&withAdjacentVersion=1"},
      {"version-graph request path", qorwire::VersionGraphRequestPath(),
       "/resources/v1/kvrt/versiongraph?withIsLastVersion=1&withCopyFrom=1&withAdjacentVersion=1 HTTP/1.1"},
      {"token header", qorwire::kCsrfTokenHeader, "ZEL_CSRF_TOKEN"},
      {"context header", qorwire::kSecurityContextHeader, "SecurityContext"},
      {"replay input variable", qorwire::kReplayVariables[0], "RBK_ODT_IN"},
      {"replay create variable", qorwire::kReplayVariables[1], "TST_WEBMANAGER_CREATEFORODT"},
      {"replay folder variable", qorwire::kReplayVariables[2], "RBK_ODT_REC"},
      {"simulator file", qorwire::SimulatorFileName(), "simulator.txt"},
      // The keys, in the order a file lists them.
      {"first key", std::string(qorwire::kSimulatorKeys[0]), "JsonInputContent"},
      {"second key", std::string(qorwire::kSimulatorKeys[1]), "JsonOutputCode"},
      {"third key", std::string(qorwire::kSimulatorKeys[2]), "JsonOutputStatus"},
      {"fourth key", std::string(qorwire::kSimulatorKeys[3]), "JsonOutputContent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, c.expected);
  }
}

// Neither `new` nor `rec` exists beforehand, so the writer has to make both levels. The four
// values are given in the order of the keys: input, code, status, content.
TEST(SimulatorFile, WritesALinePerValueInKeyOrderAndMakesTheFolder) {
  const TempDir dir;
  const std::string folder = dir.Path() + "/new/rec";
  std::string error;
  ASSERT_TRUE(qorwire::WriteSimulatorFile(folder, {R"({"a":1})", "200", "OK", ""}, error)) << error;
  // An empty value gets no line: it replays as empty anyway.
  EXPECT_EQ(ReadFile(folder + "/simulator.txt"),
            "JsonInputContent={\"a\":1}\nJsonOutputCode=200\nJsonOutputStatus=OK\n");
}

// The format gives each value one line, so "one\ntwo" would come back cut short, its rest read as
// another line. The writer refuses before it leaves a file, and the error names the key at fault.
TEST(SimulatorFile, WritesNothingItCannotWriteFaithfully) {
  const TempDir dir;
  std::string error;
  EXPECT_FALSE(qorwire::WriteSimulatorFile(dir.Path(), {"{}", "200", "OK", "one\ntwo"}, error));
  EXPECT_EQ(error, "cannot write the JsonOutputContent value on one line: it holds a line break or a NUL");
  EXPECT_FALSE(std::filesystem::exists(qorwire::SimulatorFilePath(dir.Path())));
}

// The parent is a plain file, so no folder can be made below it.
TEST(SimulatorFile, AFolderThatCannotBeMadeFails) {
  const TempDir dir;
  const std::string notAFolder = dir.Write("plain", "x");
  std::string error;
  EXPECT_FALSE(qorwire::WriteSimulatorFile(notAFolder + "/rec", std::string_view("JsonOutputCode=200\n"), error));
  // rfind from position 0 finds the text only at the very start, so this checks a prefix. What
  // follows the colon is left open.
  EXPECT_EQ(error.rfind("cannot make the folder " + notAFolder + "/rec: ", 0), 0u) << error;
}

TEST(SimulatorFile, ReplacesTheFileAtOnceAndALinkThereItself) {
  const TempDir dir;
  const std::string elsewhere = dir.Write("elsewhere.txt", "not a recording\n");
  const std::string folder = dir.Path() + "/rec";
  std::filesystem::create_directories(folder);
  // Writing through this link would overwrite elsewhere.txt. The writer must put a file in place
  // of the link and leave the target alone.
  std::filesystem::create_symlink(elsewhere, qorwire::SimulatorFilePath(folder));
  std::string error;
  ASSERT_TRUE(qorwire::WriteSimulatorFile(folder, std::string_view("JsonOutputCode=200\n"), error)) << error;
  EXPECT_FALSE(std::filesystem::is_symlink(qorwire::SimulatorFilePath(folder)));
  EXPECT_EQ(ReadFile(qorwire::SimulatorFilePath(folder)), "JsonOutputCode=200\n");
  EXPECT_EQ(ReadFile(elsewhere), "not a recording\n");
  // Nothing but the simulator file may remain, so a temporary file left behind by the writer would
  // fail here.
  EXPECT_EQ(FileNamesIn(folder), std::vector<std::string>{qorwire::SimulatorFileName()});
}

TEST(SimulatorFolder, TakesAFolderWhereAFileCanBeMade) {
  const TempDir dir;
  const std::string recorded = dir.Path() + "/recorded";
  std::string written;
  ASSERT_TRUE(qorwire::WriteSimulatorFile(recorded, std::string_view("JsonOutputCode=200\n"), written)) << written;
  // Three kinds of folder: one that exists and is empty of recordings, one whose two levels are
  // missing and get made by the check, and one that already holds a recording.
  for (const std::string& folder : {dir.Path(), dir.Path() + "/new/rec", recorded}) {
    SCOPED_TRACE(folder);
    std::string error;
    EXPECT_TRUE(qorwire::CheckSimulatorFolder(folder, error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
  // The probe is gone again; the recording stays.
  EXPECT_EQ(FileNamesIn(recorded), std::vector<std::string>{qorwire::SimulatorFileName()});
  EXPECT_EQ(ReadFile(qorwire::SimulatorFilePath(recorded)), "JsonOutputCode=200\n");
}

TEST(SimulatorFolder, RefusesWhatCannotTakeTheFile) {
  const TempDir dir;
  const std::string file = dir.Write("file", "");
  const std::string taken = dir.Path() + "/taken";
  // Makes a directory that bears the simulator file's own name, so the folder itself can be
  // written to but the file cannot take its place.
  std::filesystem::create_directories(qorwire::SimulatorFilePath(taken));
  struct Case {
    const char* name;
    std::string folder;
    // The start of the expected error; where it ends in a colon, the reason after it is not
    // compared.
    std::string why;
  };
  const Case cases[] = {
      {"a file", file, file + " is not a folder"},
      {"below a file", file + "/rec", "cannot make the folder " + file + "/rec: "},
      // Not even root may make a file there.
      {"a folder that takes no file", "/proc", "cannot make a file in /proc: "},
      {"a folder where the file goes", taken, qorwire::SimulatorFilePath(taken) + " is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(qorwire::CheckSimulatorFolder(c.folder, error));
    EXPECT_EQ(error.rfind(c.why, 0), 0u) << error;
  }
}

// ---- The one reader, as its two users read ----

constexpr const char* kAskedBody = R"({ "graphRequests":[{"id": "p1"}] })";
constexpr const char* kAnswer = R"({"graphs":[]})";

// A file of `bytes` bytes that takes no room on the disk.
void MakeSparseFile(const std::string& path, off_t bytes) {
  // ftruncate lengthens the empty file without writing data, so the size is there but the blocks
  // are not. Its result is checked with EXPECT, not ASSERT, so that a failure still reaches
  // fclose.
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ftruncate(fileno(file), bytes), 0);
  std::fclose(file);
}

// What the module's replay (through the platform's loader) and hvkweb's explanation of it
// make of the simulator file that `make` puts in place, with the answer limit `limit`.
class SimulatorReaderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { LoadHvkWebModule(); }

  std::string File() const { return qorwire::SimulatorFilePath(m_dir.Path()); }
  // In the same temporary folder but under another name, so a target made here is never taken for
  // the simulator file itself.
  std::string Elsewhere(const char* name) const { return m_dir.Path() + "/elsewhere-" + name; }

  // In a child of its own, so that a read that never ends or fills the memory fails only its
  // case, within its bound: "module: CODE CONTENT; hvkweb: EXPLANATION; answer: ANSWER; N bytes
  // read", N counting the module's read and hvkweb's two (the explanation, the answer).
  std::string ReadBack(std::size_t limit) const {
    const ChildOutcome got = RunInChild(
        [&]() -> std::string {
          // 256 MiB of address space, far below the 10 GiB of the sparse files, so a reader that
          // tried to hold one would fail at once. Sanitizer builds go without the limit because
          // their shadow memory reserves far more addresses than that.
          if (!kUnderSanitizer && !LimitAddressSpace(std::size_t{256} << 20)) return "no memory limit";
          // Starts from the settings in force and changes the answer limit alone. This happens in
          // the child, so the limit of one case does not carry over to the next.
          QORHttpSettings settings = QORHttpSettings::Get();
          settings.maxAnswerBytes = limit;
          QORHttpSettings::Set(settings);
          const ScopedReplay replay(m_dir.Path());
          std::string report;
          // Both readings are made inside the counted call, so the total is the same whichever
          // operand of the + runs first.
          const long long read = BytesReadBy([&] { report = ModuleAnswer() + "; hvkweb: " + HvkwebReading(); });
          return report + "; " + std::to_string(read) + " bytes read";
        },
        std::chrono::seconds(20));
    return got.Describe();
  }

 private:
  // Goes the way a caller of the web manager goes: create, initialize the request, execute, read
  // the answer. A failure gives the code alone; success adds the answer's code and content. The
  // status is fetched because GetData returns all three, but it is not reported.
  static std::string ModuleAnswer() {
    QOROmxSR<QORIHvkWebManager> manager;
    if (FAILED(QORCreateComponent("QOREHvkWebManager", manager)) || !manager) return "no web manager";
    QOROmxOHMap headers;
    QORHvkWebResource request;
    if (FAILED(request.Initialize(QORUnicodeString(qorwire::VersionGraphRequestPath()), QORUnicodeString(kAskedBody),
                                  headers, true)))
      return "no request";
    QORHvkWebResponse response;
    const HRESULT hr = manager->ExecuteRequest(request, response);
    QORUnicodeString code, status, content;
    if (FAILED(hr) || FAILED(response.GetData(code, status, content))) return "module: " + HresultText(hr);
    return "module: " + HresultText(hr) + " " + code.Str() + " " + content.Str();
  }

  std::string HvkwebReading() const {
    std::string explained = hvkweb::ExplainRequestReplay(kAskedBody);
    // The temporary folder's path differs from run to run, so its first mention is replaced by %f
    // to let the expected texts be fixed.
    if (const auto at = explained.find(File()); at != std::string::npos) explained.replace(at, File().size(), "%f");
    return explained + "; answer: " + hvkweb::RecordedAnswer();
  }

 protected:
  // One folder per test, not per case: the cases of the table share it, which is why the loop
  // below clears it before each.
  TempDir m_dir;
};

TEST_F(SimulatorReaderTest, OddFilesReadTheSameThroughTheModuleAndHvkweb) {
  // Four lines ending in CRLF. The answer is expected without a trailing \r, so a reader that kept
  // it would fail the comparison.
  const std::string exchange = std::string("JsonInputContent=") + kAskedBody +
                               "\r\nJsonOutputCode=200\r\nJsonOutputStatus=OK\r\nJsonOutputContent=" + kAnswer +
                               "\r\n";
  // The first exchange is for p9 and the second for the body asked, so the replay matches only if
  // the later values replace the earlier ones.
  const std::string several = ReplayFileText({R"({ "graphRequests":[{"id": "p9"}] })", "404", "Gone", "{}"}) +
                              ReplayFileText({kAskedBody, "200", "OK", kAnswer});
  // Adds a fifth line to the four of `exchange`, hence the "%f:5" expected below. Its value is a
  // single space, which counts as empty and, being the last for its key, overrides the 200 before
  // it.
  const std::string leftEmpty = exchange + qorwire::SimulatorLine(qorwire::kOutputCodeKey, " ") + "\n";
  // Each of the three readings reads the file once, whole.
  const auto readThrice = [](const std::string& text) { return "; " + std::to_string(3 * text.size()) + " bytes read"; };
  // hvkweb is asked for its explanation although the module did answer. Having found the recorded
  // request equal to the body, it has no mismatch to name, hence the odd "yet the replay gave no
  // answer" beside a good code and content.
  const auto answered = [&](const std::string& text) {
    return std::string("module: 0x00000000 200 ") + kAnswer +
           "; hvkweb: the request recorded in %f is the body sent, yet the replay gave no answer; answer: " + kAnswer +
           readThrice(text);
  };
  // Refused before a byte is read.
  const auto refused = [](const std::string& why) {
    return "module: 0x80004005; hvkweb: the replay refuses %f: " + why + "; answer: ; 0 bytes read";
  };
  const std::string notRegular = refused("it is no regular file");
  // 1 GiB, or 1073741824 bytes, as it appears in the refusal of the 10 GiB files.
  const std::size_t defaultLimit = std::size_t{1} << 30;
  const auto limitOf = [](std::size_t bytes) {
    return "it is larger than the answer limit of " + std::to_string(bytes) + " bytes (--max-answer)";
  };
  const auto link = [&](const std::string& target) { ASSERT_EQ(symlink(target.c_str(), File().c_str()), 0); };
  // Each odd kind of file, made at a path; then the same made elsewhere, and linked to.
  using Make = std::function<void(const std::string&)>;
  // Opening a FIFO for reading blocks until someone opens it for writing, and no one here does. A
  // reader that does not look at the kind of file first would hang until the child's 20 seconds
  // are up.
  const Make fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); };
  const Make folder = [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); };
  // The shift is done in off_t because 10 << 30 does not fit an int.
  const Make sparse = [](const std::string& path) { MakeSparseFile(path, off_t{10} << 30); };
  const auto here = [&](const Make& make) { return [&, make] { make(File()); }; };
  // Returns a function to be run later, when the case's turn comes. `name` is a parameter and gone
  // by then, so it has to be captured by copy.
  const auto linked = [&](const char* name, const Make& make) {
    return [&, name, make] {
      make(Elsewhere(name));
      link(Elsewhere(name));
    };
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string expected;
    std::size_t limit;
  };
  // The limit is inclusive: a file of exactly exchange.size() bytes is answered, and the same file
  // with a limit one byte lower is refused unread. Links are judged by what they lead to, so each
  // linked case expects the same as its direct counterpart.
  const Case cases[] = {
      {"a link to /dev/zero", [&] { link("/dev/zero"); }, notRegular, defaultLimit},
      {"a link to /dev/urandom", [&] { link("/dev/urandom"); }, notRegular, defaultLimit},
      {"a link to /proc/self/pagemap", [&] { link("/proc/self/pagemap"); }, notRegular, defaultLimit},
      {"a FIFO that no one writes", here(fifo), notRegular, defaultLimit},
      {"a link to a FIFO", linked("fifo", fifo), notRegular, defaultLimit},
      {"a directory", here(folder), notRegular, defaultLimit},
      {"a link to a directory", linked("dir", folder), notRegular, defaultLimit},
      {"a sparse file of 10 GiB", here(sparse), refused(limitOf(defaultLimit)), defaultLimit},
      {"a link to a sparse file of 10 GiB", linked("sparse", sparse), refused(limitOf(defaultLimit)), defaultLimit},
      {"CRLF lines", [&] { WriteReplayFile(m_dir.Path(), exchange); }, answered(exchange), defaultLimit},
      {"a file just within the limit in force", [&] { WriteReplayFile(m_dir.Path(), exchange); }, answered(exchange),
       exchange.size()},
      {"a file over the limit in force", [&] { WriteReplayFile(m_dir.Path(), exchange); },
       refused(limitOf(exchange.size() - 1)), exchange.size() - 1},
      {"a link to a file over the limit in force",
       [&] {
         // create_directories returns false for a folder that exists already, so this relies on
         // the loop having removed "rec" beforehand.
         ASSERT_TRUE(std::filesystem::create_directories(Elsewhere("rec")));
         WriteReplayFile(Elsewhere("rec"), exchange);
         link(qorwire::SimulatorFilePath(Elsewhere("rec")));
       },
       refused(limitOf(exchange.size() - 1)), exchange.size() - 1},
      // The last value of each key wins, so the second exchange answers.
      {"several exchanges", [&] { WriteReplayFile(m_dir.Path(), several); }, answered(several), defaultLimit},
      {"a line that leaves a key empty", [&] { WriteReplayFile(m_dir.Path(), leftEmpty); },
       "module: 0x80004005; hvkweb: %f:5 leaves JsonOutputCode empty, so the replay refuses the file; answer: " +
           readThrice(leftEmpty),
       defaultLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before every case, since mkfifo, mkdir and symlink fail when the path is taken.
    // remove_all does nothing for a missing path, and it removes a link itself without following
    // it, so the targets such as /dev/zero are not touched.
    for (const char* name : {"fifo", "dir", "sparse", "rec"}) std::filesystem::remove_all(Elsewhere(name));
    std::filesystem::remove_all(File());
    c.make();
    // A single comparison covers the module's answer, both hvkweb readings and the bytes read, so
    // a refusal that comes only after reading fails as well.
    EXPECT_EQ(ReadBack(c.limit), c.expected);
  }
}

}  // namespace

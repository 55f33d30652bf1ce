// The wire formats as the PLM server and the recorded files spell them. Everything else
// spells them through QORHvkWireFormat.h, so a constant changed by mistake would pass every
// other test: here each is held against its text. Then the one writer of simulator files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "Replay.h"
#include "TestEnv.h"

namespace {

TEST(WireFormat, EveryTextIsTheOneTheOtherSideExpects) {
  struct Case {
    const char* name;
    // Held as a std::string, so that EXPECT_EQ compares characters; two const char* would be
    // compared by address.
    std::string text;
    const char* expected;
  };
  // The request path is the target followed by " HTTP/1.1", so a change to the query has to be
  // made in both expected texts.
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
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace has to say which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(SimulatorFile, WritesALinePerValueInKeyOrderAndMakesTheFolder) {
  const TempDir dir;
  // Two levels that do not exist yet, so making only the last one would not be enough.
  const std::string folder = dir.Path() + "/new/rec";
  std::string error;
  // The four values stand in the order of kSimulatorKeys: the JSON text goes to JsonInputContent,
  // 200 to JsonOutputCode. The quotes inside the JSON are written as they are, without escapes.
  ASSERT_TRUE(qorwire::WriteSimulatorFile(folder, {R"({"a":1})", "200", "OK", ""}, error)) << error;
  // An empty value gets no line: it replays as empty anyway.
  EXPECT_EQ(ReadFile(folder + "/simulator.txt"),
            "JsonInputContent={\"a\":1}\nJsonOutputCode=200\nJsonOutputStatus=OK\n");
}

TEST(SimulatorFile, WritesNothingItCannotWriteFaithfully) {
  const TempDir dir;
  std::string error;
  // Only the fourth value is bad. The three before it could be written, so the check for a missing
  // file below shows that no partial file is left either.
  EXPECT_FALSE(qorwire::WriteSimulatorFile(dir.Path(), {"{}", "200", "OK", "one\ntwo"}, error));
  EXPECT_EQ(error, "cannot write the JsonOutputContent value on one line: it holds a line break or a NUL");
  EXPECT_FALSE(std::filesystem::exists(qorwire::SimulatorFilePath(dir.Path())));
}

TEST(SimulatorFile, AFolderThatCannotBeMadeFails) {
  const TempDir dir;
  // A regular file as the parent stops every user from making a folder below it, root included,
  // which permission bits would not do.
  const std::string notAFolder = dir.Write("plain", "x");
  std::string error;
  // The explicit string_view selects the overload that takes the finished text of the file instead
  // of the separate values.
  EXPECT_FALSE(qorwire::WriteSimulatorFile(notAFolder + "/rec", std::string_view("JsonOutputCode=200\n"), error));
  // rfind with position 0 asks whether the error begins with this text. What follows the colon is
  // the reason, which the test leaves open.
  EXPECT_EQ(error.rfind("cannot make the folder " + notAFolder + "/rec: ", 0), 0u) << error;
}

TEST(SimulatorFile, ReplacesTheFileAtOnceAndALinkThereItself) {
  const TempDir dir;
  // The link's target lies outside the folder and has its own content, so a write that followed
  // the link would show up in it.
  const std::string elsewhere = dir.Write("elsewhere.txt", "not a recording\n");
  const std::string folder = dir.Path() + "/rec";
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(elsewhere, qorwire::SimulatorFilePath(folder));
  std::string error;
  ASSERT_TRUE(qorwire::WriteSimulatorFile(folder, std::string_view("JsonOutputCode=200\n"), error)) << error;
  // The name must now be a regular file of its own: the link is gone, and the file it pointed to
  // still has its old text.
  EXPECT_FALSE(std::filesystem::is_symlink(qorwire::SimulatorFilePath(folder)));
  EXPECT_EQ(ReadFile(qorwire::SimulatorFilePath(folder)), "JsonOutputCode=200\n");
  EXPECT_EQ(ReadFile(elsewhere), "not a recording\n");
  // The only entry is the simulator file, so no temporary file may stay behind after the write.
  EXPECT_EQ(FileNamesIn(folder), std::vector<std::string>{qorwire::SimulatorFileName()});
}

TEST(SimulatorFolder, TakesAFolderWhereAFileCanBeMade) {
  const TempDir dir;
  const std::string recorded = dir.Path() + "/recorded";
  std::string written;
  // Made before the loop, so that its third folder already holds a recording that the check could
  // damage.
  ASSERT_TRUE(qorwire::WriteSimulatorFile(recorded, std::string_view("JsonOutputCode=200\n"), written)) << written;
  // A folder that exists, one that is missing along with its parent, and one that is in use.
  for (const std::string& folder : {dir.Path(), dir.Path() + "/new/rec", recorded}) {
    SCOPED_TRACE(folder);
    std::string error;
    EXPECT_TRUE(qorwire::CheckSimulatorFolder(folder, error)) << error;
    // The check makes a missing folder itself: "/new/rec" did not exist before the call.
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
  // This makes a folder with the simulator file's own name, so the parent takes files but not this
  // one.
  std::filesystem::create_directories(qorwire::SimulatorFilePath(taken));
  struct Case {
    const char* name;
    std::string folder;
    // The beginning of the expected error. Rows that end in ": " leave out the reason that
    // follows.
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

}  // namespace

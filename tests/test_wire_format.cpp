// The wire formats as the PLM server and the recorded files spell them. Everything else
// spells them through QORHvkWireFormat.h, so a constant changed by mistake would pass every
// other test: here each is held against its text. Then the one writer of simulator files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "Replay.h"
#include "TestEnv.h"

namespace {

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

TEST(SimulatorFile, WritesALinePerValueInKeyOrderAndMakesTheFolder) {
  const TempDir dir;
  const std::string folder = dir.Path() + "/new/rec";
  std::string error;
  ASSERT_TRUE(qorwire::WriteSimulatorFile(folder, {R"({"a":1})", "200", "OK", ""}, error)) << error;
  // An empty value gets no line: it replays as empty anyway.
  EXPECT_EQ(ReadFile(folder + "/simulator.txt"),
            "JsonInputContent={\"a\":1}\nJsonOutputCode=200\nJsonOutputStatus=OK\n");
}

TEST(SimulatorFile, WritesNothingItCannotWriteFaithfully) {
  const TempDir dir;
  std::string error;
  EXPECT_FALSE(qorwire::WriteSimulatorFile(dir.Path(), {"{}", "200", "OK", "one\ntwo"}, error));
  EXPECT_EQ(error, "cannot write the JsonOutputContent value on one line: it holds a line break or a NUL");
  EXPECT_FALSE(std::filesystem::exists(qorwire::SimulatorFilePath(dir.Path())));
}

TEST(SimulatorFile, AFolderThatCannotBeMadeFails) {
  const TempDir dir;
  const std::string notAFolder = dir.Write("plain", "x");
  std::string error;
  EXPECT_FALSE(qorwire::WriteSimulatorFile(notAFolder + "/rec", std::string_view("JsonOutputCode=200\n"), error));
  EXPECT_EQ(error.rfind("cannot make the folder " + notAFolder + "/rec: ", 0), 0u) << error;
}

}  // namespace

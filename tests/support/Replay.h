// Replay for tests: the web manager switched to a simulator file for the life of an object,
// and simulator files written through the one writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "QORHvkSimulatorFile.h"
#include "TestEnv.h"

// Switches the web manager to replay for the life of the object: both switches set (the
// second to `createValue`), the folder variable naming `dir`, or unset with nullopt.
class ScopedReplay {
 public:
  explicit ScopedReplay(std::optional<std::string> dir, const char* createValue = "1");

 private:
  ScopedEnv m_input;
  ScopedEnv m_create;
  ScopedEnv m_folder;
};

// Writes `exchange` as the simulator file in `dir` through the one writer; a value that it
// refuses fails the test.
void WriteReplayFile(const std::string& dir, const qorwire::SimulatorExchange& exchange);
// The text of the simulator file of `exchange`, through the one writer; a value that it
// refuses fails the test.
std::string ReplayFileText(const qorwire::SimulatorExchange& exchange);
// Writes `text` as the simulator file in `dir`, as it is: for a file made odd on purpose
// from SimulatorLine and SimulatorFileText. A file that cannot be written fails the test.
void WriteReplayFile(const std::string& dir, std::string_view text);

/*
 * Sets up replay through environment variables and simulator files, with the writer's error text
 * shown in the test failure.
 */
#include "Replay.h"

#include <gtest/gtest.h>

#include <utility>

#include "QORHvkWireFormat.h"

// The members restore the earlier values in reverse order when the object ends.
ScopedReplay::ScopedReplay(std::optional<std::string> dir, const char* createValue)
    : m_input(qorwire::kReplayInputVariable, "1"),
      m_create(qorwire::kReplayCreateVariable, createValue),
      m_folder(qorwire::kReplayFolderVariable, std::move(dir)) {}

void WriteReplayFile(const std::string& dir, const qorwire::SimulatorExchange& exchange) {
  std::string error;
  // A fatal assertion leaves only this helper; the calling test goes on.
  ASSERT_TRUE(qorwire::WriteSimulatorFile(dir, exchange, error)) << error;
}

std::string ReplayFileText(const qorwire::SimulatorExchange& exchange) {
  std::string text;
  std::string error;
  EXPECT_TRUE(qorwire::SimulatorFileText(exchange, text, error)) << error;
  return text;
}

void WriteReplayFile(const std::string& dir, std::string_view text) {
  std::string error;
  ASSERT_TRUE(qorwire::WriteSimulatorFile(dir, text, error)) << error;
}


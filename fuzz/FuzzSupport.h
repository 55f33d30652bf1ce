// What the fuzz targets share: the module loaded the platform's way, a scratch folder in
// memory for simulator files, and a way to report a broken property.
#pragma once

#include <string>
#include <string_view>

namespace qorfuzz {

// Loads libQORHvkWeb.so through the platform's loader, once; a target that cannot load
// it would test nothing, so it stops the run.
void LoadModuleOnce();

// Switches the web manager of this process to replay from the simulator file in ScratchDir().
void EnableReplay();
// What every target that replays does before its first input: the module, then replay.
// Answers 0, as LLVMFuzzerInitialize does.
int InitializeReplayTarget();
// Writes `content`, as it is, as the simulator file.
void WriteSimulatorFile(std::string_view content);
// The simulator file's path in ScratchDir().
std::string SimulatorFilePath();

// `bytes` with CR and LF turned into blanks, so that it fits on one simulator line. JSON
// reads either as white space, and neither may stand raw inside a JSON string.
std::string OneLine(std::string_view bytes);

// A broken property is a finding: says which and aborts, so libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what);

}  // namespace qorfuzz

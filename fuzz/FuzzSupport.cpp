/*
 * Gives the fuzz targets a loaded module that replays its answers from a scratch folder.
 * InitializeReplayTarget loads the module and points the replay variables at the folder; a target
 * then writes its simulator file there for the module to read. The folder is made on first use and
 * shared by the whole process, and a step that fails aborts.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "QORObjectModel.h"

namespace qorfuzz {

namespace {

// A folder in memory when the system has one: the targets write a file per input.
std::string MakeScratchDir() {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code error;
  const std::filesystem::path base =
      std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
  // mkdtemp replaces the six X characters in place, so `pattern` holds the real folder name
  // afterwards.
  std::string pattern = (base / "qorfuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder");
  return pattern;
}

void RemoveScratchDir();

// Never destroyed, so that the removal at exit can still read it.
const std::string& ScratchDir() {
  static const std::string* const dir = [] {
    const auto* made = new std::string(MakeScratchDir());
    // Registered only once the folder exists, so a process that never asks for it has nothing to
    // remove at exit.
    std::atexit(RemoveScratchDir);
    return made;
  }();
  return *dir;
}

void RemoveScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchDir(), ignored);
}

}  // namespace

void LoadModuleOnce() {
  static const bool loaded = [] {
    std::string error;
    if (FAILED(QORObjectModel::LoadModule(QOR_MODULE_DIR "/libQORHvkWeb.so", &error))) {
      std::fprintf(stderr, "cannot load the module: %s\n", error.c_str());
      Fail("module not loaded");
    }
    return true;
  }();
  (void)loaded;
}

void EnableReplay() {
  setenv(qorwire::kReplayInputVariable, "1", 1);
  setenv(qorwire::kReplayCreateVariable, "1", 1);
  // The last argument, 1, overwrites a value inherited from the environment, so replay cannot read
  // from some other folder.
  setenv(qorwire::kReplayFolderVariable, ScratchDir().c_str(), 1);
}

int InitializeReplayTarget() {
  LoadModuleOnce();
  EnableReplay();
  return 0;
}

std::string SimulatorFilePath() { return qorwire::SimulatorFilePath(ScratchDir()); }

void WriteSimulatorFile(std::string_view content) {
  std::string error;
  if (!qorwire::WriteSimulatorFile(ScratchDir(), content, error)) Fail("cannot write the simulator file");
}

// Each byte is replaced by one space and the length stays the same: "a\r\nb" becomes "a", two
// spaces, "b".
std::string OneLine(std::string_view bytes) {
  std::string line(bytes);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

// abort does not return, so callers need no error path after it, and a fuzzer records the input as
// a crash.
void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace qorfuzz

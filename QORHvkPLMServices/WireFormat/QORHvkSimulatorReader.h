// The one reader of simulator files, for the web manager's replay and for the tools that
// explain one: the file's checks and its lines, read as the replay reads them.
//
// The file is opened without blocking and judged by what was opened, so that a FIFO, a
// device, a folder or a file of the kernel's under that name is refused before it is read,
// and one larger than the limit is refused by its size. Each line that names a key sets it
// to the line without the key name, then without its first "=", then stripped of the string
// class's blanks; a later line wins, and a line that leaves a key empty refuses the file.
// No state is shared: any thread may call it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "QORHvkWireFormat.h"
#include "QORUnicodeString.h"

namespace qorwire {

// Positions in kSimulatorKeys.
enum SimulatorKeyIndex : std::size_t {
  kInputContentIndex,
  kOutputCodeIndex,
  kOutputStatusIndex,
  kOutputContentIndex,
  kSimulatorKeyCount
};
static_assert(std::size(kSimulatorKeys) == kSimulatorKeyCount);

enum class SimulatorReadStatus {
  kRead,
  // The file could not be opened; `error` holds errno.
  kNotOpened,
  // No regular file: a folder, a FIFO, a device, or a file that tells no size of what it holds.
  kNotRegular,
  // More bytes than the limit.
  kTooLarge,
  // A read failed; `error` holds errno.
  kNotRead,
  // The line `line` (from 1) leaves the key at `key` empty.
  kKeyLeftEmpty,
};

struct SimulatorRead {
  SimulatorReadStatus status = SimulatorReadStatus::kRead;
  int error = 0;
  std::size_t line = 0;
  std::size_t key = 0;
};

// One value per key of kSimulatorKeys, empty for a key that no line names; `set` tells which
// a line named.
struct SimulatorValues {
  std::array<QORUnicodeString, kSimulatorKeyCount> values;
  std::array<bool, kSimulatorKeyCount> set{};
};

// Reads the simulator file at `path`, of at most `limit` bytes, into `out`, which is changed
// only when the whole file was read. The largest value, the answer body as a rule, keeps the
// parser's padding behind it, so that it is parsed where it lies.
[[nodiscard]] SimulatorRead ReadSimulatorFile(const char* path, std::uint64_t limit, SimulatorValues& out);

}  // namespace qorwire

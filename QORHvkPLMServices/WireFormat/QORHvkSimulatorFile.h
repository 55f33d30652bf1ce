// The one writer of simulator files, the replay format that the web manager reads: a text
// file of "Key=value" lines, one per key of kSimulatorKeys, each ended by a line feed.
//
// The replay takes a value as the rest of its line after the first "=", stripped of
// blanks, and lets any line that names a key set that key. So a value that holds a line
// feed, a CR, a NUL or a key name, or that begins or ends with a blank, would not read
// back as it was: the checked functions refuse it. An empty value gets no line, which
// replays as empty too. SimulatorLine writes a line as it is, for files made odd on
// purpose. No state is shared: any thread may call any function.
#pragma once

#include <string>
#include <string_view>

namespace qorwire {

// The simulator file's path in `dir`, the file that a replay from `dir` reads.
std::string SimulatorFilePath(const std::string& dir);

// The four values of one exchange, as the replay answers them.
struct SimulatorExchange {
  std::string requestBody;
  std::string code;
  std::string statusText;
  std::string responseBody;
};

// Empty when `value` reads back from its line exactly as it is; else what breaks it.
std::string WhyNotFaithful(std::string_view value);

// The line "key=value", as it is, whatever the value holds.
std::string SimulatorLine(std::string_view key, std::string_view value);

// Appends the line of `key` to `text`, nothing for an empty value. False, with `error` and
// `text` unchanged, when the value would not read back as it was.
[[nodiscard]] bool AppendSimulatorLine(std::string& text, std::string_view key, std::string_view value,
                                       std::string& error);

// The file's text for `exchange`, its lines in the order of kSimulatorKeys; false, with
// `error`, at the first value that would not read back as it was.
[[nodiscard]] bool SimulatorFileText(const SimulatorExchange& exchange, std::string& text, std::string& error);

// Whether a simulator file can be written in `dir`: makes `dir` when it is missing, then
// checks that it is a folder in which a file can be made, and that no folder stands where
// the file goes. False with `error` saying why not.
[[nodiscard]] bool CheckSimulatorFolder(const std::string& dir, std::string& error);

// Writes `text` as the simulator file in `dir`, making `dir` when it is missing; false with
// `error` when the folder or the file cannot be written. The file is written beside its
// place and renamed into it: a reader sees the old file or the whole new one, a failed write
// leaves the old one, and a symbolic link at that place is replaced, not followed.
[[nodiscard]] bool WriteSimulatorFile(const std::string& dir, std::string_view text, std::string& error);
// Writes the file of `exchange` in `dir`: SimulatorFileText, then the above.
[[nodiscard]] bool WriteSimulatorFile(const std::string& dir, const SimulatorExchange& exchange, std::string& error);

}  // namespace qorwire

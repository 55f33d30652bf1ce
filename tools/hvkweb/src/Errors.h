// How hvkweb ends: its exit codes and the one shape of its error lines on stderr.
#pragma once

#include <string>
#include <string_view>

#include "QORResult.h"

namespace hvkweb {

constexpr int kExitOk = 0;
// The command ran but its main step failed (the answers may still have been printed).
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A result code as "0x" and 8 hex digits, such as "0x80004005".
std::string HexCode(HRESULT hr);

// "hvkweb: error: <what> (0x...)" and its line feed, `what` made safe for a terminal.
std::string ErrorLine(std::string_view what, HRESULT hr);

// "hvkweb: hint: <hint>" and its line feed, `hint` made safe for a terminal.
std::string HintLine(std::string_view hint);

// Keeps a line of advice for the next reported error, which writes it below its line.
void NoteHint(std::string hint);

// Writes ErrorLine to stderr, then the hints noted since the last error, and answers
// `exitCode`.
int ReportError(int exitCode, std::string_view what, HRESULT hr);

// Names the command typed, for the usage errors reported after it.
void NoteCommand(std::string name);

// "hvkweb COMMAND: error: <what>" ("hvkweb: error: ..." without a command) and its line feed,
// `what` made safe for a terminal: a usage error is the user's to fix, so it carries no code.
std::string UsageErrorLine(std::string_view what, std::string_view command);

// Writes UsageErrorLine for the noted command to stderr, then the noted hints, and answers
// kExitUsage.
int ReportUsageError(std::string_view what);

// What a command says when its answer could not go to stdout (a full disk, a closed pipe):
// such an answer must not pass for written.
inline constexpr std::string_view kCannotWriteOutput = "cannot write the output";

}  // namespace hvkweb

/*
 * Builds hvkweb's error, usage and hint lines and writes them to stderr. Hints and the command's
 * name are noted ahead of time in one process-wide NotedHints behind a mutex; the next report
 * takes the hints and prints them below its own line, while the command stays noted.
 */
#include "Errors.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <utility>
#include <mutex>
#include <vector>

#include "TerminalText.h"

namespace hvkweb {

namespace {

struct NotedHints {
  std::mutex mutex;
  std::vector<std::string> hints;
  std::string command;
};

NotedHints& Noted() {
  static NotedHints noted;
  return noted;
}

// The hints noted so far, taken: each goes with one error.
std::vector<std::string> TakeHints() {
  NotedHints& noted = Noted();
  std::lock_guard lock(noted.mutex);
  // Emptied under the same lock, so a hint noted meanwhile is neither lost nor printed twice.
  return std::exchange(noted.hints, {});
}

}  // namespace

std::string HexCode(HRESULT hr) {
  char text[16];
  // The cast makes a negative HRESULT print as its 32 bits; "0x", 8 digits and the terminator need
  // 11 of the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<std::uint32_t>(hr));
  return text;
}

std::string ErrorLine(std::string_view what, HRESULT hr) {
  // The reason may quote a server's text or the user's: one line, nothing a terminal acts on.
  return "hvkweb: error: " + TerminalText(what) + " (" + HexCode(hr) + ")\n";
}

std::string HintLine(std::string_view hint) { return "hvkweb: hint: " + TerminalText(hint) + "\n"; }

void NoteHint(std::string hint) {
  NotedHints& noted = Noted();
  std::lock_guard lock(noted.mutex);
  // One telling of the same advice is enough.
  for (const std::string& known : noted.hints) {
    if (known == hint) return;
  }
  noted.hints.push_back(std::move(hint));
}

void NoteCommand(std::string name) {
  NotedHints& noted = Noted();
  std::lock_guard lock(noted.mutex);
  noted.command = std::move(name);
}

std::string UsageErrorLine(std::string_view what, std::string_view command) {
  std::string line = "hvkweb";
  if (!command.empty()) line += " " + TerminalText(command);
  return line + ": error: " + TerminalText(what) + "\n";
}

namespace {

int Report(int exitCode, std::string text) {
  // The lines are joined first and written at once, which keeps an error and its hints together.
  for (const std::string& hint : TakeHints()) text += HintLine(hint);
  std::cerr << text;
  return exitCode;
}

std::string NotedCommand() {
  NotedHints& noted = Noted();
  std::lock_guard lock(noted.mutex);
  return noted.command;
}

}  // namespace

int ReportError(int exitCode, std::string_view what, HRESULT hr) { return Report(exitCode, ErrorLine(what, hr)); }

int ReportUsageError(std::string_view what) { return Report(kExitUsage, UsageErrorLine(what, NotedCommand())); }

}  // namespace hvkweb

/*
 * Binds two options to fields of the caller's `options`, which must outlive the parse that fills
 * them.
 */
#include "PacingOptions.h"

#include <CLI/CLI.hpp>

namespace mockplm {

void AddPacingOptions(CLI::App& command, Options& options) {
  command.add_option("--rate", options.bytesPerSecond, "Send each answer's body at this many bytes a second; 0: at once")
      ->check(CLI::NonNegativeNumber)
      ->type_name("BYTES_PER_S")
      ->capture_default_str();
  // 3600 * 1000 ms is one hour; parsing rejects anything outside the range.
  command.add_option("--delay", options.delayMs, "Wait this many milliseconds before each answer")
      ->check(CLI::Range(0, 3600 * 1000))
      ->type_name("MS")
      ->capture_default_str();
}

}  // namespace mockplm

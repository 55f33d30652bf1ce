/*
 * Builds the report's kernel line from the name and description simdjson's active implementation
 * gives.
 */
#include "Kernel.h"

#include <simdjson.h>

namespace qorreport {

std::string KernelLine() {
  const simdjson::implementation* kernel = simdjson::get_active_implementation();
  return "simdjson kernel: " + kernel->name() + " (" + kernel->description() + ")";
}

}  // namespace qorreport

// Which of simdjson's kernels this machine runs. simdjson picks one when a process first
// parses, from what the processor offers; the platform links the same shared library, so the
// module's parses run the kernel the report's own process gets.
#pragma once

#include <string>

namespace qorreport {

// "simdjson kernel: NAME (DESCRIPTION)", as the report's header says it.
std::string KernelLine();

}  // namespace qorreport

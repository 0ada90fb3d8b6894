// Running the tools the benchmark drives (cross binutils, compressors, the
// link step, CMake) as shell commands.
#pragma once

#include <string>

namespace bench {

// Runs COMMAND and throws with its output when it fails.
std::string run_checked(const std::string& command);

// TEXT as one shell word.
std::string quote(const std::string& text);

}  // namespace bench

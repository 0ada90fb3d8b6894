// Running the tools the benchmark drives (cross binutils, compressors, the
// link step, CMake) as shell commands.
#pragma once

#include <string>

namespace bench {

struct CommandResult {
    int status;          // exit status; -1 when the command did not exit normally
    std::string output;  // standard output and error together
};

// Runs COMMAND through the shell and captures what it prints.
CommandResult run(const std::string& command);

// Runs COMMAND and throws with its output when it fails.
std::string run_checked(const std::string& command);

// TEXT as one shell word.
std::string quote(const std::string& text);

}  // namespace bench

// The places a tool that reads one input and writes one output may be told
// to write, bad and good, checked the same way for every such tool: exit
// status, the exact message, and what the test's folder holds afterwards.
#pragma once

#include "tests/support/files.h"

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

struct OutputTool {
    std::string name;    // how its messages begin, without the ": "
    int refusal_status;  // exit status of a refused run
    // Writes a good input at the path.
    std::function<void(const std::filesystem::path&)> make_input;
    // The command line reading INPUT and writing OUTPUT; standard error is
    // what the message check reads.
    std::function<std::string(const std::filesystem::path& input, const std::filesystem::path& output)> command;
};

// Runs TOOL with its output at: its input (by name, by hard link, through a
// symlink), a file the user may not write, a FIFO, a socket, a device node
// (root only), a directory, a path in a missing or unwritable folder, a
// symlink into a missing folder: each refused with its message and nothing
// in the folder changed. And through a symlink to a file (the file written,
// its mode kept, the symlink left) and a dangling one (the file it names
// created), each as a run to an ordinary path writes it.
void expect_output_path_table(const OutputTool& tool);

}  // namespace testsupport

// Running the host image tools as a build would, and checking what a
// refused run leaves behind.
#pragma once

#include "tests/support/files.h"

#include <filesystem>
#include <string>

namespace imagetest {

// Runs TOOL with two path arguments.
testsupport::CommandResult run_tool(const std::string& tool, const std::filesystem::path& input,
                                    const std::filesystem::path& output);

// TEMPLATE with its "{}" replaced by PATH.
std::string with_path(const std::string& message_template, const std::filesystem::path& path);

// Names of the entries in DIR, sorted, joined by spaces.
std::string directory_listing(const std::filesystem::path& dir);

// A file of SIZE bytes that reads as zeros without taking disk space.
void make_sparse_file(const std::filesystem::path& path, std::uintmax_t size);

}  // namespace imagetest

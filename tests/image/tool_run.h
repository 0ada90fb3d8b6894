// Running the host image tools as a build would, and checking what a
// refused run leaves behind.
#pragma once

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstddef>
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

// One bad input a tool must refuse: how to make it, and the message.
struct Refusal {
    const char* name;
    void (*make_input)(const std::filesystem::path& input);
    const char* message;  // {} stands for the input's path
};

// Runs TOOL on each refusal's input (named INPUT_NAME in a fresh folder) and
// checks the exit status 1, the exact message, and that the folder is left
// as it was: no output file, no temporary file.
template <std::size_t N>
void expect_refusals(const std::string& tool, const Refusal (&refusals)[N], const std::string& tag,
                     const std::string& input_name, const std::string& output_name)
{
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        testsupport::TempDir dir(tag);
        const auto input = dir / input_name;
        r.make_input(input);
        const std::string before = directory_listing(dir.path());
        auto run = run_tool(tool, input, dir / output_name);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, with_path(r.message, input));
        EXPECT_EQ(directory_listing(dir.path()), before);
    }
}

// A file of SIZE bytes that reads as zeros without taking disk space.
void make_sparse_file(const std::filesystem::path& path, std::uintmax_t size);

}  // namespace imagetest

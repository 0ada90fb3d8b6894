// Running the host image tools as a build would, and checking what a
// refused run leaves behind.
#pragma once

#include "tests/support/files.h"
#include "tests/support/path_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace imagetest {

// Runs TOOL with two path arguments, killed after 10 s should it block.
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
    const char* message;         // {} stands for the input's path
    const char* path = nullptr;  // the input, when not one the test makes
};

// Runs TOOL on each refusal's input (named INPUT_NAME in a fresh folder) and
// checks the exit status 1, the exact message, and that the folder is left
// as it was: the input untouched, no output file, no temporary file.
template <std::size_t N>
void expect_refusals(const std::string& tool, const Refusal (&refusals)[N], const std::string& tag,
                     const std::string& input_name, const std::string& output_name)
{
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        testsupport::TempDir dir(tag);
        const std::filesystem::path input = r.path != nullptr ? r.path : dir / input_name;
        r.make_input(input);
        const auto before = testsupport::snapshot(dir.path());
        auto run = run_tool(tool, input, dir / output_name);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, with_path(r.message, input));
        EXPECT_EQ(testsupport::snapshot(dir.path()), before);
    }
}

}  // namespace imagetest

/*
 * Builds the quoted command lines, expected messages and folder listings that the image tool tests
 * compare against; paths go between single quotes, so they must not contain one.
 */
#include "tests/image/tool_run.h"

#include <algorithm>
#include <vector>

namespace imagetest {

testsupport::CommandResult run_tool(const std::string& tool, const std::filesystem::path& input,
                                    const std::filesystem::path& output)
{
    return testsupport::run_command(
        testsupport::within_seconds("'" + tool + "' '" + input.string() + "' '" + output.string() + "'"));
}

std::string with_path(const std::string& message_template, const std::filesystem::path& path)
{
    std::string text = message_template;
    // Replaces the first {} and no later one; a template without it comes back unchanged.
    if (auto at = text.find("{}"); at != std::string::npos) {
        text.replace(at, 2, path.string());
    }
    return text;
}

std::string directory_listing(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, and callers compare with a fixed string.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& n : names) {
        joined += (joined.empty() ? "" : " ") + n;
    }
    return joined;
}

}  // namespace imagetest

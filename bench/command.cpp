/*
 * Runs shell commands, turning a non-zero status into an exception, and quotes text for use in
 * them.
 */
#include "bench/command.h"

#include "tests/support/files.h"

#include <stdexcept>

namespace bench {

std::string run_checked(const std::string& command)
{
    const testsupport::CommandResult result = testsupport::run_command(command);
    if (result.status != 0) {
        throw std::runtime_error("command failed (status " + std::to_string(result.status) + "): " + command + "\n" +
                                 result.output);
    }
    return result.output;
}

std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        // A single-quoted word can't contain a quote, so the word is closed, an escaped quote
        // added and the word reopened: it's becomes 'it'\''s'.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace bench

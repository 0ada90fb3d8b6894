#include "bench/command.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace bench {

CommandResult run(const std::string& command)
{
    CommandResult result{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string run_checked(const std::string& command)
{
    CommandResult result = run(command);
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
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace bench

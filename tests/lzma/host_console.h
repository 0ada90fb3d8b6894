// Host stand-ins for the console and the halt loop: every message is recorded
// as the format it was printed with, and the halt loop throws Halted so that
// control comes back to the test.
#pragma once

#include <string>
#include <vector>

namespace lzmatest {

struct Halted {};

// Formats passed to console_printf, in order of the calls.
std::vector<std::string>& printed();

}  // namespace lzmatest

// Host doubles of the console's two seams: a transmitter that records every
// word handed to it, and a halt loop that throws so the test regains control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace console_test {

// Thrown by the host halt loop.
struct HaltLoopEntered {};

// Every word passed to uart_put_byte since the last clear, in order.
const std::vector<std::int32_t>& transmitted_words();

// The bytes on the line: the low 8 bits of each transmitted word.
std::string line_bytes();

void clear_transmitter();

}  // namespace console_test

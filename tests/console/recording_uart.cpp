/*
 * Replaces the UART and the halt loop when linked into a host test. Words collect in one
 * process-wide list that only clear_transmitter empties, so a test clears it before each run. The
 * halt throws through the calling code back to the test.
 */
#include "tests/console/recording_uart.h"

#include "console/uart_put_byte.h"
#include "cpu/halt.h"

namespace console_test {
namespace {

std::vector<std::int32_t>& words()
{
    static std::vector<std::int32_t> recorded;
    return recorded;
}

}  // namespace

const std::vector<std::int32_t>& transmitted_words()
{
    return words();
}

std::string line_bytes()
{
    std::string bytes;
    for (auto word : words()) {
        bytes.push_back(static_cast<char>(word & 0xFF));
    }
    return bytes;
}

void clear_transmitter()
{
    words().clear();
}

}  // namespace console_test

extern "C" void uart_put_byte(int32_t character)
{
    console_test::words().push_back(character);
}

extern "C" [[noreturn]] void halt_loop()
{
    throw console_test::HaltLoopEntered{};
}

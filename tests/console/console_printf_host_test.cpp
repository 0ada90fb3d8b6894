// The host's formatted-print entry: the call's arguments become the 32-bit
// words that lp_Print reads, in order, as o32 would pass them.
#include "console/console_printf_host.h"
#include "tests/console/low_memory.h"
#include "tests/console/recording_uart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace {

using console_test::line_bytes;

const char* low_text(const char* text)
{
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(console_test::low_string(text)));
}

TEST(ConsolePrintfHost, PassesTheArgumentsAsWordsInOrder)
{
    console_test::clear_transmitter();
    console_printf_host("%c%s%x|%d|%u|%x\n", 'Z', low_text("yy"), 255, -3, static_cast<std::uint8_t>(200),
                        static_cast<signed char>(-1));
    // A signed character is widened with its sign, as o32's promotion does.
    EXPECT_EQ(line_bytes(), "Zyyff|-3|200|ffffffff\n\r");
}

TEST(ConsolePrintfHost, PrintsAFormatWithoutArguments)
{
    console_test::clear_transmitter();
    console_printf_host("done!\n");
    EXPECT_EQ(line_bytes(), "done!\n\r");
}

TEST(ConsolePrintfHost, RefusesAStringAbove4GiB)
{
    const char high[] = "x";  // on the stack, far above 4 GiB on x86-64 Linux
    if (reinterpret_cast<std::uintptr_t>(high) <= UINT32_MAX) {
        GTEST_SKIP() << "the stack lies below 4 GiB here";
    }
    console_test::clear_transmitter();
    EXPECT_THROW(console_printf_host("%s", high), std::invalid_argument);
    EXPECT_EQ(line_bytes(), "");
}

}  // namespace

// The console writer against a recording transmitter: every word it hands on.
#include "console/console_write.h"
#include "tests/console/low_memory.h"
#include "tests/console/recording_uart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using console_test::clear_transmitter;
using console_test::transmitted_words;

// The length stands apart from the bytes, so a row can hold more than it asks to send. The
// expected words are compared at full width, before any masking to a byte, which is what makes
// sign extension visible.
struct RunCase {
    std::string name;
    std::string bytes;
    std::int32_t length;
    std::vector<std::int32_t> words;
};

// Goes through signed char so that bytes from 0x80 up turn negative whatever the sign of the
// host's plain char. It adds no 0x0D after a line feed, so it suits only runs without one.
std::vector<std::int32_t> words_of(const std::string& bytes)
{
    std::vector<std::int32_t> words;
    for (char byte : bytes) {
        words.push_back(static_cast<signed char>(byte));
    }
    return words;
}

// Holds neither a line feed nor a NUL, so 300 bytes must give exactly 300 words. It has to be
// defined above run_cases, which copies it while the file's globals are initialised in order.
const std::string long_run = [] {
    std::string run;
    for (int i = 0; i < 300; ++i) {
        run.push_back(static_cast<char>('a' + i % 26));
    }
    return run;
}();

// A NUL is dropped only when it is the whole run; in a longer run it is sent as 0x00. Strings
// holding a NUL are built with an explicit size, because construction from a plain literal would
// stop at the first one.
const std::vector<RunCase> run_cases = {
    {"line feed", "\n", 1, {0x0A, 0x0D}},
    {"two line feeds", "\n\n", 2, {0x0A, 0x0D, 0x0A, 0x0D}},
    {"carriage return, line feed", "\r\n", 2, {0x0D, 0x0A, 0x0D}},
    {"lone NUL", std::string(1, '\0'), 1, {}},
    {"two NULs", std::string(2, '\0'), 2, {0x00, 0x00}},
    {"blank and NUL", std::string(" \0", 2), 2, {0x20, 0x00}},
    {"NUL inside a run", std::string("a\0b", 3), 3, {'a', 0x00, 'b'}},
    {"one byte", "A", 1, {'A'}},
    {"byte 0xFF sign-extended", "\xff", 1, {-1}},
    {"byte 0x80 sign-extended", "\x80", 1, {static_cast<std::int32_t>(0xFFFFFF80)}},
    {"tab, percent, control bytes", "\t%\x01\x7f", 4, {0x09, '%', 0x01, 0x7F}},
    {"done message", "done!\n", 6, {'d', 'o', 'n', 'e', '!', 0x0A, 0x0D}},
    {"the length, not a NUL, ends the run", "abcdef", 3, {'a', 'b', 'c'}},
    {"no limit of its own", long_run, 300, words_of(long_run)},
};

TEST(ConsoleWrite, SendsEachRunAsItsBytesWithCarriageReturnsAdded)
{
    for (const auto& c : run_cases) {
        SCOPED_TRACE(c.name);
        clear_transmitter();
        console_write(c.bytes.data(), c.length);
        EXPECT_EQ(transmitted_words(), c.words);
    }
}

TEST(ConsoleWrite, ZeroAndNegativeLengthsReadNothing)
{
    // Any read through these pointers faults.
    const char* unreadable[] = {nullptr, console_test::inaccessible_address()};
    for (const char* bytes : unreadable) {
        for (std::int32_t length : {0, -1, -256, INT32_MIN}) {
            SCOPED_TRACE(length);
            clear_transmitter();
            console_write(bytes, length);
            EXPECT_TRUE(transmitted_words().empty());
        }
    }
}

}  // namespace

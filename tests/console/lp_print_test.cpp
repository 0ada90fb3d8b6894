// The print engine: format grammar and limits, observed on the line through
// the real console writer and a recording transmitter.
#include "console/lp_print.h"
#include "tests/console/low_memory.h"
#include "tests/console/recording_uart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using console_test::HaltLoopEntered;
using console_test::line_bytes;
using console_test::low_string;

const std::string fatal_text = "fatal error in lp_Print!";

// An argument word, or a string whose low address becomes the word.
struct Argument {
    Argument(std::uint32_t value) : word(value) {}
    Argument(int value) : word(static_cast<std::uint32_t>(value)) {}
    Argument(const char* string) : text(string), is_text(true) {}
    Argument(const std::string& string) : text(string), is_text(true) {}

    std::uint32_t word = 0;
    std::string text;
    bool is_text = false;
};

struct PrintCase {
    std::string format;
    std::vector<Argument> arguments;
    std::string output;
};

std::vector<std::uint32_t> words_of(const std::vector<Argument>& arguments)
{
    std::vector<std::uint32_t> words;
    for (const auto& argument : arguments) {
        words.push_back(argument.is_text ? low_string(argument.text) : argument.word);
    }
    words.push_back(0xDEADBEEF);  // a word read too many shows up in the output
    return words;
}

// Prints one case; returns whether the engine entered the halt loop. The
// format's NUL is its last readable byte, so a read past the end faults.
bool print(const PrintCase& c)
{
    console_test::clear_transmitter();
    const auto words = words_of(c.arguments);
    const char* format = console_test::bytes_before_guard_page(std::string_view(c.format.c_str(), c.format.size() + 1));
    try {
        lp_Print(format, words.data());
    } catch (const HaltLoopEntered&) {
        return true;
    }
    return false;
}

std::string blanks(std::size_t count)
{
    return std::string(count, ' ');
}

const std::vector<PrintCase> grammar_cases = {
    {"%5d", {-42}, "  -42"},
    {"%-5d", {-42}, "-42  "},
    {"%05d", {-42}, "-0042"},
    {"%d", {0x80000000u}, "-2147483648"},
    {"%u", {0xFFFFFFFFu}, "4294967295"},
    {"%08x", {0x80001000u}, "80001000"},
    {"%x", {0xFFFFFFFFu}, "ffffffff"},
    {"%X", {255}, "FF"},
    {"%b", {5}, "101"},
    {"%o", {0xFFFFFFFFu}, "37777777777"},
    {"%c", {0x41}, "A"},
    {"%c", {0x141}, "A"},
    {"%3c", {0x41}, "  A"},
    {"%-3c", {0x41}, "A  "},
    {"%03c", {0x41}, "  A"},
    {"%c", {0}, ""},
    {"%1c", {0}, ""},
    {"%2c", {0}, std::string(" \0", 2)},
    {"%-2c", {0}, std::string("\0 ", 2)},
    {"%-3s", {"abcdef"}, "abcdef"},
    {"%5s", {"abc"}, "  abc"},
    {"%-5s", {"abc"}, "abc  "},
    {"%.1s", {"abc"}, "abc"},
    {"%s", {""}, ""},
    {"%3s", {""}, "   "},
    {"%%", {}, "%"},
    {"%i%d", {5}, "i5"},
    {"%ld", {5}, "5"},
    {"%-ld%d", {5}, "ld5"},
    {"%lld", {5}, "ld"},
    {"%l-5d", {42}, "42   "},
    {"%0-5d%d", {42}, "-5d42"},
    {"%-05d", {42}, "42   "},
    {"%005d", {42}, "00042"},
    {"%5.3d", {42}, "   42"},
    {"%5.ld", {42}, "ld"},
    {"abc%", {}, "abc"},
    {"abc%-", {}, "abc"},
    {"abc%05", {}, "abc"},
    {"abc%l", {}, "abc"},
    {"abc%-05.3", {}, "abc"},
    {"", {}, ""},
    {"%d%d%d", {1, 2, 3}, "123"},
    {"%c%s%x", {0x5A, "yy", 255}, "Zyyff"},
    {"%4294967297d", {7}, "7"},
    {"%2147483648d", {7}, "7"},
    {"%2147483648s", {"ab"}, "ab"},
    {"Starting kernel at %08x...\n\n", {0x80001000u}, "Starting kernel at 80001000...\n\r\n\r"},
    // The rest of the conversion table and of the grammar.
    {"%D|%O|%U", {-5, 8, -1}, "-5|10|4294967295"},
    {"%d", {0}, "0"},
    {"%5%", {}, "%"},
    {"%p%Q", {}, "pQ"},
    {"%\xe9", {}, "\xe9"},
    {"%00d|%0d", {42, 42}, "42|42"},
    {"%.3s", {"abcdef"}, "abcdef"},
    {"%5.2d", {42}, "   42"},
    {"%c", {0xFF}, "\xff"},
    {"text\xff\x80\tend", {}, "text\xff\x80\tend"},
    {"%s", {"a\nb"}, "a\n\rb"},
    // A null 's' address is an empty string: only the width's blanks, and
    // nothing is read (the host faults on page 0).
    {"%s", {0}, ""},
    {"%3s", {0}, "   "},
    {"%-3s|", {0}, "   |"},
    // A 'c' field with a negative width prints the character alone.
    {"%2147483648c", {0x41}, "A"},
    {"%-4294967295c", {0x41}, "A"},
    {"%4294967298c", {0x41}, " A"},
};

TEST(LpPrint, FormatsEachConversionOfTheGrammar)
{
    for (const auto& c : grammar_cases) {
        SCOPED_TRACE("format \"" + c.format + "\"");
        EXPECT_FALSE(print(c));
        EXPECT_EQ(line_bytes(), c.output);
    }
}

struct LimitCase {
    std::string name;
    PrintCase print;
    bool halts;
};

const std::string run_256(256, 'a');
const std::string run_257(257, 'a');
const std::string text_256(256, 's');
const std::string text_257(257, 's');

const std::vector<LimitCase> limit_cases = {
    {"literal run of 256", {run_256, {}, run_256}, false},
    {"literal run of 257", {run_257, {}, fatal_text}, true},
    {"runs are limited one by one", {run_256 + "%d" + run_256, {7}, run_256 + "7" + run_256}, false},
    {"number field of 256", {"%256d", {1}, blanks(255) + "1"}, false},
    {"left-adjusted number field of 256", {"%-0256d", {-1}, "-1" + blanks(254)}, false},
    {"number field of 257", {"%257d", {1}, fatal_text}, true},
    {"zero-filled number field of 257", {"%0257x", {1}, fatal_text}, true},
    {"character field of 256", {"%256c", {'A'}, blanks(255) + "A"}, false},
    {"left-adjusted character field of 256", {"%-256c", {'A'}, "A" + blanks(255)}, false},
    {"character field of 257", {"%257c", {'A'}, fatal_text}, true},
    {"string field of 256", {"%256s", {"ab"}, blanks(254) + "ab"}, false},
    {"string field of 257", {"%257s", {"ab"}, fatal_text}, true},
    {"width wrapping to 256", {"%4294967552d", {1}, blanks(255) + "1"}, false},
    {"width wrapping to 257, number", {"%4294967553d", {1}, fatal_text}, true},
    {"width wrapping to 257, character", {"%4294967553c", {'A'}, fatal_text}, true},
    {"width wrapping to 257, string", {"%4294967553s", {"ab"}, fatal_text}, true},
    {"string of 256", {"%s", {text_256}, text_256}, false},
    {"two strings of 256", {"%s%s", {text_256, text_256}, text_256 + text_256}, false},
    {"string of 257", {"%s", {text_257}, fatal_text}, true},
    {"string of 257, small width", {"%-3s", {text_257}, fatal_text}, true},
    {"string of 257, negative width", {"%2147483648s", {text_257}, fatal_text}, true},
    {"earlier output stays", {"%d" + run_257, {7}, "7" + fatal_text}, true},
    {"earlier run stays", {"abc\n%257d", {1}, "abc\n\r" + fatal_text}, true},
    {"nothing after the fatal stop", {"%257d" + run_256, {1}, fatal_text}, true},
};

TEST(LpPrint, RefusesRunsAndFieldsLongerThan256)
{
    for (const auto& c : limit_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(print(c.print), c.halts);
        EXPECT_EQ(line_bytes(), c.print.output);
    }
}

TEST(LpPrint, StopsMeasuringAnOverlongStringInTime)
{
    // 257 bytes without a NUL, right up to an unreadable page: the engine must
    // refuse the string without looking one byte further for its end.
    const char* unterminated = console_test::bytes_before_guard_page(std::string(257, 'u'));
    const std::uint32_t words[] = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(unterminated))};
    console_test::clear_transmitter();
    EXPECT_THROW(lp_Print("%s", words), HaltLoopEntered);
    EXPECT_EQ(line_bytes(), fatal_text);
}

}  // namespace

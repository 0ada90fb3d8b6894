// The number formatter against its table of fields, inside a guarded buffer.
#include "console/format_number.h"
#include "console/number_field_length.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// One call of format_number and the field it must leave. The value is a magnitude and the negative
// flag only asks for a sign: 42 with the flag gives "-42", and 0 with it gives "-0".
struct NumberCase {
    std::uint32_t value;
    std::uint32_t base;
    std::uint32_t negative;
    std::int32_t width;
    std::uint32_t left_adjust;
    std::uint32_t pad;
    std::uint32_t upper_case;
    std::string field;
};

// The rows have no names, so a failure is traced by the full argument list instead.
std::string describe(const NumberCase& c)
{
    return "value " + std::to_string(c.value) + " base " + std::to_string(c.base) + " negative " +
           std::to_string(c.negative) + " width " + std::to_string(c.width) + " left " +
           std::to_string(c.left_adjust) + " pad " + std::to_string(c.pad) + " upper " +
           std::to_string(c.upper_case);
}

// The fill characters are full words because the formatter takes its pad as a 32-bit argument;
// rows such as 0x130 put extra bits above the character.
constexpr std::uint32_t blank = ' ';
constexpr std::uint32_t zero = '0';
// The 32 binary digits of 0xFFFFFFFF. Defined before the table, which copies it during
// initialisation.
const std::string ones(32, '1');

// The width is a minimum: a longer number is never cut, and a zero or negative width adds nothing.
// With '0' as fill the sign goes before the fill ("-0042"); with a blank or 'x' it stays next to
// the digits ("xx-42"). A left-adjusted field is filled with blanks even when the pad is '0',
// since zeros after the digits would change the number.
const std::vector<NumberCase> number_cases = {
    {42, 10, 0, 5, 0, blank, 0, "   42"},
    {42, 10, 0, 5, 0, zero, 0, "00042"},
    {42, 10, 0, 5, 1, blank, 0, "42   "},
    {42, 10, 0, 5, 1, zero, 0, "42   "},
    {42, 10, 1, 5, 0, blank, 0, "  -42"},
    {42, 10, 1, 5, 0, zero, 0, "-0042"},
    {42, 10, 1, 6, 0, zero, 0, "-00042"},
    {42, 10, 1, 5, 1, blank, 0, "-42  "},
    {42, 10, 1, 5, 1, zero, 0, "-42  "},
    {42, 10, 1, 0, 0, zero, 0, "-42"},
    {42, 10, 1, 2, 0, zero, 0, "-42"},
    {42, 10, 1, 3, 0, zero, 0, "-42"},
    {42, 10, 1, 4, 0, zero, 0, "-042"},
    {42, 10, 0, 0, 0, blank, 0, "42"},
    {42, 10, 0, 1, 0, blank, 0, "42"},
    {42, 10, 0, 2, 0, blank, 0, "42"},
    {42, 10, 0, -5, 0, blank, 0, "42"},
    {42, 10, 0, -5, 1, blank, 0, "42"},
    {1234567, 10, 0, 3, 1, blank, 0, "1234567"},
    {0, 10, 0, 0, 0, blank, 0, "0"},
    {0, 16, 0, 4, 0, zero, 0, "0000"},
    {0, 10, 1, 0, 0, blank, 0, "-0"},
    {0x80000000, 10, 1, 0, 0, blank, 0, "-2147483648"},
    {0x80000000, 10, 1, 14, 0, zero, 0, "-0002147483648"},
    {0xFFFFFFFF, 10, 0, 0, 0, blank, 0, "4294967295"},
    {0xFFFFFFFF, 8, 0, 0, 0, blank, 0, "37777777777"},
    {0xFFFFFFFF, 2, 0, 0, 0, blank, 0, ones},
    {0xFFFFFFFF, 2, 1, 0, 0, blank, 0, "-" + ones},
    {0xFFFFFFFF, 16, 0, 0, 0, blank, 1, "FFFFFFFF"},
    {255, 16, 0, 0, 0, blank, 0, "ff"},
    {255, 16, 0, 0, 0, blank, 1, "FF"},
    {255, 16, 0, 4, 0, zero, 1, "00FF"},
    {5, 2, 0, 0, 0, blank, 0, "101"},
    {5, 2, 0, 8, 0, zero, 0, "00000101"},
    {0x80001000, 16, 0, 8, 0, zero, 0, "80001000"},
    {42, 10, 0, 5, 0, 'x', 0, "xxx42"},
    {42, 10, 1, 5, 0, 'x', 0, "xx-42"},
    // Every letter digit, both cases.
    {0xABCDEF09, 16, 0, 0, 0, blank, 0, "abcdef09"},
    {0xABCDEF09, 16, 0, 0, 0, blank, 1, "ABCDEF09"},
    // Any non-zero flag word acts as 1.
    {42, 10, 2, 5, 7, blank, 0, "-42  "},
    {42, 10, 7, 5, 0, zero, 0, "-0042"},
    {255, 16, 0, 0, 0, blank, 2, "FF"},
    {42, 10, 0, 5, 0x80000000, zero, 0, "42   "},
    // Only the pad word's low byte counts, also for the sign-first layout.
    {42, 10, 0, 5, 0, 0x130, 0, "00042"},
    {42, 10, 1, 5, 0, 0x130, 0, "-0042"},
    {42, 10, 0, 5, 0, 0xFFFFFF78, 0, "xxx42"},
    {42, 10, 1, 5, 1, 0x130, 0, "-42  "},
};

// Bytes kept on each side of the buffer to expose stray writes. The longest field in the table is
// 33 characters, a sign and 32 binary digits, so the 64 bytes between the guards hold every row.
constexpr std::size_t guard = 16;
constexpr char guard_byte = '\x5A';

TEST(FormatNumber, FormsEachFieldAndTouchesNothingElse)
{
    for (const auto& c : number_cases) {
        SCOPED_TRACE(describe(c));
        std::array<char, guard + 64 + guard> memory;
        memory.fill(guard_byte);
        char* buffer = memory.data() + guard;

        const std::int32_t length = format_number(buffer, c.value, c.base, c.negative, c.width,
                                                  c.left_adjust, c.pad, c.upper_case);

        // Must stop the test on a mismatch, because the next line uses the returned length to read
        // from the buffer.
        ASSERT_EQ(length, static_cast<std::int32_t>(c.field.size()));
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), c.field);
        for (std::size_t i = 0; i < memory.size(); ++i) {
            // Skips just the field itself, so the unused part of the 64 bytes is checked as well
            // as the guards. For a five-character field, indexes 16 to 20 are exempt and index 21
            // must be unchanged, which also proves that no terminating NUL is written.
            if (i < guard || i >= guard + c.field.size()) {
                // The signed casts let a write in front of the buffer show as a negative offset:
                // index 15 is reported as byte -1.
                ASSERT_EQ(memory[i], guard_byte) << "byte " << static_cast<long>(i) - static_cast<long>(guard)
                                                 << " relative to the buffer was written";
            }
        }
        // The print engine's limit test relies on this length matching.
        EXPECT_EQ(number_field_length(c.value, c.base, c.negative, c.width), length);
    }
}

// Uses a width of 300, above the 256 that the print engine allows, to show that the refusal
// belongs to the engine and not to the formatter.
TEST(FormatNumber, FillsAWideFieldExactly)
{
    // The formatter has no limit of its own; the caller sizes the buffer.
    for (std::uint32_t left : {0u, 1u}) {
        SCOPED_TRACE(left != 0 ? "left-adjusted" : "right-adjusted");
        std::vector<char> memory(guard + 300 + guard, guard_byte);
        char* buffer = memory.data() + guard;
        // The number "-7" takes two characters, which leaves 298 for the fill. Adjusted right, the
        // zeros go between the sign and the digit; adjusted left, blanks follow the digit although
        // the pad asks for zeros.
        const std::int32_t length = format_number(buffer, 7, 10, 1, 300, left, zero, 0);
        ASSERT_EQ(length, 300);
        const std::string field(buffer, 300);
        EXPECT_EQ(field, left != 0 ? "-7" + std::string(298, ' ') : "-" + std::string(298, '0') + "7");
        EXPECT_EQ(std::string(memory.begin(), memory.begin() + guard), std::string(guard, guard_byte));
        EXPECT_EQ(std::string(memory.end() - guard, memory.end()), std::string(guard, guard_byte));
    }
}

}  // namespace

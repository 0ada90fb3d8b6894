// Reading the payload header: what each of the 13 bytes becomes, and where
// the cursor and the count stand afterwards.
#include "boot/loader_variables.h"
#include "boot/payload_header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Header = std::array<std::uint8_t, 13>;

// One header and what reading it must leave behind: the five property bytes unchanged, and a
// 32-bit size although the header holds eight bytes for it.
struct HeaderCase {
    const char* name;
    Header header;
    std::array<std::uint8_t, 5> property_bytes;
    std::uint32_t kernel_size;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

// Bytes 0 to 4 are the properties and bytes 5 to 12 the size, lowest byte first, so D3 5D 8A 00
// reads as 0x008A5DD3. Only bytes 5 to 8 count: a stored size of 2^32 + 16 gives 16, and eight FF
// bytes give the same 0xFFFFFFFF as four.
const HeaderCase header_cases[] = {
    {"this_image", {0x6D, 0x00, 0x00, 0x20, 0x00, 0xD3, 0x5D, 0x8A, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x6D, 0x00, 0x00, 0x20, 0x00}, 0x008A5DD3},
    {"size_bytes_all_high", {0x5D, 0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
     {0x5D, 0x00, 0x00, 0x80, 0x00}, 0xFFFFFFFF},
    {"high_half_dropped", {0x5D, 0x00, 0x00, 0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
     {0x5D, 0x00, 0x00, 0x80, 0x00}, 16},
    {"unknown_size", {0x5D, 0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     {0x5D, 0x00, 0x00, 0x80, 0x00}, 0xFFFFFFFF},
    {"zero_size", {0x5D, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x5D, 0x00, 0x00, 0x80, 0x00}, 0},
    {"byte_order", {0xE1, 0x11, 0x22, 0x33, 0x44, 0x01, 0x02, 0x03, 0x84, 0x05, 0x06, 0x07, 0x08},
     {0xE1, 0x11, 0x22, 0x33, 0x44}, 0x84030201},
};

class HeaderReading : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderReading, KeepsPropertiesAndTakesTheLowHalfOfTheSize)
{
    const HeaderCase& c = GetParam();
    std::vector<std::uint8_t> bytes(c.header.begin(), c.header.end());
    bytes.resize(bytes.size() + 40, 0x5A);  // stream bytes behind the header
    std::array<std::uint8_t, 5> property_bytes{};
    // A value that no case expects, so a read that stored nothing would show, even for the header
    // whose size is zero.
    kernel_size = 0x12345678;

    read_payload_header(bytes.data(), bytes.data() + bytes.size(), property_bytes.data());

    EXPECT_EQ(property_bytes, c.property_bytes);
    EXPECT_EQ(kernel_size, c.kernel_size);
    // The cursor must stop on the first stream byte, and the count must cover just the 40 bytes
    // behind the header.
    EXPECT_EQ(payload_cursor, bytes.data() + 13);
    EXPECT_EQ(payload_remaining, bytes.size() - 13);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderReading, testing::ValuesIn(header_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the end right behind byte 12, the count must come out as 0 and the cursor must equal the
// end pointer.
TEST(HeaderReadingEdges, AHeaderAloneLeavesNothingRemaining)
{
    const Header header{0x6D, 0x00, 0x00, 0x20, 0x00, 0xD3, 0x5D, 0x8A, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::array<std::uint8_t, 5> property_bytes{};
    read_payload_header(header.data(), header.data() + header.size(), property_bytes.data());
    EXPECT_EQ(payload_cursor, header.data() + 13);
    EXPECT_EQ(payload_remaining, 0u);
}

TEST(HeaderReadingEdges, DictionarySizeChangesNothingElse)
{
    for (std::uint32_t dictionary : {0u, 1u, 4096u, 0x00200000u, 0x80000000u, 0xFFFFFFFFu}) {
        std::vector<std::uint8_t> bytes{0x6D};
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(dictionary >> (8 * i)));
        }
        // Eight size bytes come first, then 00 11 22 play the stream, which is why 3 of the 16
        // bytes remain.
        bytes.insert(bytes.end(), {0xD3, 0x5D, 0x8A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x22});
        std::array<std::uint8_t, 5> property_bytes{};
        read_payload_header(bytes.data(), bytes.data() + bytes.size(), property_bytes.data());
        SCOPED_TRACE(dictionary);
        EXPECT_EQ(property_bytes[0], 0x6D);
        EXPECT_EQ(kernel_size, 0x008A5DD3u);
        EXPECT_EQ(payload_cursor, bytes.data() + 13);
        EXPECT_EQ(payload_remaining, 3u);
    }
}

TEST(PayloadNextByte, TakesOneByteZeroExtended)
{
    // FF and 80 have the top bit set, so a sign-extending read would not compare equal to 255 and
    // 0x80. The reads share the global cursor and count: each read moves the cursor up by one and
    // the count down by one.
    const std::uint8_t bytes[] = {0xFF, 0x80, 0x00};
    payload_cursor = bytes;
    payload_remaining = 3;

    EXPECT_EQ(payload_next_byte(), 255u);
    EXPECT_EQ(payload_cursor, bytes + 1);
    EXPECT_EQ(payload_remaining, 2u);
    EXPECT_EQ(payload_next_byte(), 0x80u);
    EXPECT_EQ(payload_next_byte(), 0u);
    EXPECT_EQ(payload_cursor, bytes + 3);
    EXPECT_EQ(payload_remaining, 0u);
}

}  // namespace

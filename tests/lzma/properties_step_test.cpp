// The properties step (test and split of the properties byte) and the kernel
// size step (refusal of a kernel the region cannot hold).
#include "boot/kernel_decompress.h"
#include "boot/loader_variables.h"
#include "image/memory_map.h"
#include "tests/lzma/host_console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using lzmatest::Halted;
using lzmatest::printed;

// The console log is compared whole, so the reason must come first, the halt notice second, and
// nothing else may be printed.
const std::vector<std::string> bad_properties_messages = {"Incorrect LZMA stream properties!\n", "\nSystem halted!\n"};
const std::vector<std::string> too_large_messages = {"Kernel size exceeds the kernel region!\n", "\nSystem halted!\n"};

struct Split {
    std::uint8_t properties;
    std::uint32_t lc, lp, pb;
};

class PropertiesStep : public testing::Test {
protected:
    void SetUp() override
    {
        // The log and the decoder variables are globals that outlive a test, so they are reset
        // before each one.
        printed().clear();
        decoder_lc = decoder_lp = decoder_pb = 0;
    }
    static void run(std::uint8_t properties)
    {
        const std::uint8_t property_bytes[5] = {properties, 0x00, 0x00, 0x20, 0x00};
        lzma_properties_step(property_bytes);
    }
};

TEST_F(PropertiesStep, SplitsTheNamedBytes)
{
    // The byte is (pb * 5 + lp) * 9 + lc. For 0x6D, 109 = 12 * 9 + 1 gives lc 1, and 12 = 2 * 5 +
    // 2 gives lp 2 and pb 2. From 44 to 45, lc 8 and lp 4 both roll over to 0 and pb becomes 1.
    const Split splits[] = {
        {0x6D, 1, 2, 2}, {0, 0, 0, 0}, {44, 8, 4, 0}, {45, 0, 0, 1}, {224, 8, 4, 4}, {0x5D, 3, 0, 2},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(static_cast<int>(s.properties));
        run(s.properties);
        EXPECT_EQ(decoder_lc, s.lc);
        EXPECT_EQ(decoder_lp, s.lp);
        EXPECT_EQ(decoder_pb, s.pb);
    }
    EXPECT_TRUE(printed().empty());
}

TEST_F(PropertiesStep, EveryAcceptedByteSplitsIntoItsOwnParameters)
{
    for (unsigned d = 0; d < 225; ++d) {
        run(static_cast<std::uint8_t>(d));
        SCOPED_TRACE(d);
        // The bounds matter as much as the sum below: without them lc 9 with lp 0 would also
        // rebuild byte 9, whose proper split is lc 0, lp 1.
        EXPECT_LE(decoder_lc, 8u);
        EXPECT_LE(decoder_lp, 4u);
        EXPECT_LE(decoder_pb, 4u);
        EXPECT_EQ((decoder_pb * 5 + decoder_lp) * 9 + decoder_lc, d);
    }
    EXPECT_TRUE(printed().empty());
}

TEST_F(PropertiesStep, RefusesEveryByteFrom225AndStoresNothing)
{
    for (unsigned d = 225; d <= 255; ++d) {
        SCOPED_TRACE(d);
        printed().clear();
        // Zeros make a stray store visible: 225 is 5 * 5 * 9, so splitting it regardless would
        // leave pb at 5.
        decoder_lc = decoder_lp = decoder_pb = 0;
        EXPECT_THROW(run(static_cast<std::uint8_t>(d)), Halted);
        EXPECT_EQ(printed(), bad_properties_messages);
        EXPECT_EQ(decoder_lc, 0u);
        EXPECT_EQ(decoder_lp, 0u);
        EXPECT_EQ(decoder_pb, 0u);
    }
}

TEST(KernelSizeStep, AcceptsSizesUpToTheLinkBase)
{
    // Pins the limit at 32 MiB less 4096 bytes, so a changed memory map stops the build instead of
    // quietly moving the boundary tested here.
    static_assert(KERNEL_REGION_LIMIT == 33550336);
    printed().clear();
    for (std::uint32_t size : {0u, 1u, 9067987u, std::uint32_t{KERNEL_REGION_LIMIT} - 1, std::uint32_t{KERNEL_REGION_LIMIT}}) {
        kernel_size = size;
        EXPECT_NO_THROW(kernel_size_step()) << size;
        EXPECT_EQ(kernel_size, size);
    }
    EXPECT_TRUE(printed().empty());
}

TEST(KernelSizeStep, RefusesSizesPastTheLinkBase)
{
    // The two large sizes are negative when read as signed 32-bit numbers, so a signed comparison
    // would let them through.
    for (std::uint32_t size : {std::uint32_t{KERNEL_REGION_LIMIT} + 1, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        printed().clear();
        kernel_size = size;
        EXPECT_THROW(kernel_size_step(), Halted);
        EXPECT_EQ(printed(), too_large_messages);
    }
}

}  // namespace

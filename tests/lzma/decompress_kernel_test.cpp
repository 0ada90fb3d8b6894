// The decoding step as the boot sequence runs it: header reading, properties
// step, kernel size step, decoding into the kernel region, with the host's
// loader variables and workspace.
#include "boot/host_loader_variables.h"
#include "boot/kernel_decompress.h"
#include "boot/loader_variables.h"
#include "boot/payload_header.h"
#include "image/link_constants.h"
#include "tests/lzma/guarded_memory.h"
#include "tests/lzma/host_console.h"
#include "tests/lzma/stream_writer.h"
#include "tests/lzma/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace lzmatest;

// The complete console output of a failed decode, in order. The whole vector is compared, so an
// extra or missing string fails the test.
const std::vector<std::string> data_error_messages = {"failed, ", "data error!\n", "\nSystem halted!\n"};

// The steps of the boot sequence from the header on, into REGION.
void boot_steps(const Bytes& payload_bytes, GuardedRegion& region)
{
    // Filled by the header step and consumed by the properties step; the other results pass
    // between the steps through the loader variables.
    std::uint8_t property_bytes[5];
    read_payload_header(payload_bytes.data(), payload_bytes.data() + payload_bytes.size(), property_bytes);
    lzma_properties_step(property_bytes);
    kernel_size_step();
    // Must be set before decompress_kernel, which writes the decoded bytes there.
    host_kernel_region = region.data();
    decompress_kernel();
}

class DecompressKernel : public testing::Test {
protected:
    // The loader variables and the console record are globals that outlive a test. Clearing them
    // lets a test tell a value set by its own boot_steps from one left by an earlier test.
    void SetUp() override
    {
        printed().clear();
        decoder_lc = decoder_lp = decoder_pb = 0;
        decoder_workspace = nullptr;
    }
};

// The entry count is 1846 + 768 * 2^(lc + lp). Properties 0x6D mean lc 1, lp 2, pb 2, so 1846 +
// 768 * 8 = 7990; 224 means lc 8, lp 4, pb 4, so 1846 + 768 * 4096 = 3,147,574. Byte 45 changes pb
// alone and needs no more than byte 0.
struct WorkspaceCase {
    std::uint8_t properties;
    std::uint32_t entries;
};

// Entries 0 to N - 1 set to 1024, from the workspace base on, and the word
// after them untouched; with a size of 0 no decoding changes them afterwards.
TEST_F(DecompressKernel, FillsTheWorkspaceAndNothingBeyond)
{
    const WorkspaceCase cases[] = {{0, 2614}, {45, 2614}, {0x6D, 7990}, {224, 3147574}};
    for (const WorkspaceCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.properties));
        // Refilled for each case, or entries set to 1024 by the case before could hide a fill that
        // is too short or look like one that is too long.
        std::fill(workspace_base, workspace_base + host_workspace_entries, 0xDEADBEEF);
        GuardedRegion region(0);
        boot_steps(payload(c.properties, 0x00200000, 0, {0, 0, 0, 0, 0}), region);

        EXPECT_EQ(decoder_workspace, workspace_base);
        EXPECT_TRUE(std::all_of(workspace_base, workspace_base + c.entries, [](std::uint32_t p) { return p == 1024; }));
        EXPECT_EQ(workspace_base[c.entries], 0xDEADBEEFu);
        EXPECT_TRUE(printed().empty());
    }
}

TEST_F(DecompressKernel, DecodesIntoTheRegionAndLeavesTheCursor)
{
    StreamWriter w(1, 2, 2);
    w.literals(sample_bytes(1000, 201));
    // Distance 999 after 1000 bytes starts copying at index 1, and 273 is the longest match. The
    // repeat uses the same distance again, for 1303 bytes in all.
    w.match(999, 273);
    w.rep_match(0, 30);
    const Bytes bytes = payload(0x6D, 0x00200000, w.output().size(), w.finish());
    GuardedRegion region(w.output().size());

    boot_steps(bytes, region);

    EXPECT_TRUE(printed().empty());
    EXPECT_TRUE(region.contents(w.output().size()) == w.output());
    EXPECT_TRUE(region.guards_intact());
    // The header takes 13 bytes: 5 of properties and 8 of size. Decoding leaves the cursor at the
    // start of the stream and the remaining count at the stream's full length.
    EXPECT_EQ(payload_cursor, bytes.data() + 13);
    EXPECT_EQ(payload_remaining, bytes.size() - 13);
    EXPECT_EQ(kernel_size, w.output().size());
}

TEST_F(DecompressKernel, ADataErrorPrintsItsMessagesAndHalts)
{
    StreamWriter w(1, 2, 2);
    const Bytes literals = sample_bytes(100, 202);
    w.literals(literals);
    // Distance 101 with 100 bytes written reaches one byte before the start of the output, so the
    // data error comes after the literals are already in the region.
    w.match(101, 10);
    const Bytes bytes = payload(0x6D, 0x00200000, 1000, w.finish());
    GuardedRegion region(1000);

    EXPECT_THROW(boot_steps(bytes, region), Halted);

    EXPECT_EQ(printed(), data_error_messages);
    EXPECT_EQ(region.contents(100), literals);
    // The bad match has written nothing: the bytes from 100 on still hold the fill value.
    EXPECT_TRUE(region.untouched_from(100));
    EXPECT_TRUE(region.guards_intact());
    EXPECT_EQ(payload_cursor, bytes.data() + 13);
    EXPECT_EQ(payload_remaining, bytes.size() - 13);
    EXPECT_EQ(decoder_workspace, workspace_base);
}

// The header's dictionary size plays no part, also when it is smaller than
// the distances the stream uses.
TEST_F(DecompressKernel, IgnoresTheHeadersDictionarySize)
{
    StreamWriter w(1, 2, 2);
    w.literals(sample_bytes(5000, 203));
    w.match(5000, 100);
    // Distances 5000 and 4097 are both greater than the dictionary sizes 0, 1 and 4096 tried
    // below, yet the output must be the same for each.
    w.match(4097, 50);
    const Bytes stream = w.finish();
    for (std::uint32_t dictionary : {0u, 1u, 4096u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(dictionary);
        printed().clear();
        GuardedRegion region(w.output().size());
        boot_steps(payload(0x6D, dictionary, w.output().size(), stream), region);
        EXPECT_TRUE(printed().empty());
        EXPECT_TRUE(region.contents(w.output().size()) == w.output());
    }
}

TEST_F(DecompressKernel, AnOversizedKernelIsRefusedBeforeDecoding)
{
    StreamWriter w(1, 2, 2);
    w.literals(sample_bytes(100, 204));
    // A size with all 64 bits set, the value that stands for an unknown size in a .lzma header,
    // counts here as too large.
    const Bytes bytes = payload(0x6D, 0x00200000, ~std::uint64_t{0}, w.finish());
    GuardedRegion region(100);

    EXPECT_THROW(boot_steps(bytes, region), Halted);

    EXPECT_EQ(printed(), (std::vector<std::string>{"Kernel size exceeds the kernel region!\n", "\nSystem halted!\n"}));
    EXPECT_TRUE(region.untouched_from(0));
    // Still null from SetUp, so decoding did not get as far as setting its workspace.
    EXPECT_EQ(decoder_workspace, nullptr);
}

}  // namespace

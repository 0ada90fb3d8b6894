// The start-up on the simulated board: processor state, relocation, cache
// maintenance, loader variables and stack, with a stand-in boot_main that
// records what it was handed.
#include "sim/board.h"
#include "tests/boot/boot_record.h"
#include "tests/support/image_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using testsupport::Bytes;

constexpr std::uint32_t kLinkBase = 0x82000000;
constexpr std::uint32_t kLoadAddress = 0x80001000;
// Register numbers, which also index the 32 recorded words.
enum Reg { at = 1, a0 = 4, a1 = 5, a2 = 6, a3 = 7, sp = 29, ra = 31 };

// The same seed gives the same bytes on every run, so a failure repeats. Each area gets its own
// seed, so data that lands in the wrong place does not match. The byte comes from bits 16 to 23
// because the low bits of such a generator repeat after short periods.
Bytes pattern(std::size_t n, std::uint32_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    return b;
}

// Filled by position in link(), so the order of the fields must match the order of the symbol
// lookups there.
struct Layout {
    std::uint32_t loader_variables, stack_bottom, stack_top, initial_sp, payload_end;
};

class StartupTest : public ::testing::Test {
protected:
    testsupport::TempDir dir{"startup"};

    // Must run before anything reads layout_: the addresses depend on the payload size. A second
    // call replaces both image_ and layout_.
    testsupport::LinkedImage link(std::size_t payload_size)
    {
        image_ = testsupport::link_image(dir.path(), pattern(payload_size, 7),
                                         {testsupport::target_object("startup_fixture")});
        const auto& elf = image_.sym_elf;
        layout_ = {testsupport::symbol_value(elf, "loader_variables"), testsupport::symbol_value(elf, "stack_bottom"),
                   testsupport::symbol_value(elf, "stack_top"), testsupport::symbol_value(elf, "initial_stack_pointer"),
                   testsupport::symbol_value(elf, "payload_end")};
        return image_;
    }

    std::uint32_t record(sim::Board& board, std::uint32_t offset) const
    {
        return board.read_word(BOOT_RECORD_ADDRESS + offset);
    }
    // One word per register: sp, number 29, lies at offset 116.
    std::uint32_t gpr(sim::Board& board, unsigned r) const { return record(board, BOOT_RECORD_GPR + 4 * r); }

    // What every path must hand boot_main.
    void expect_common_hand_over(sim::Board& board, const sim::Report& report, const sim::BoardConfig& config)
    {
        EXPECT_EQ(report.outcome, sim::Outcome::halt) << report.detail;
        for (const auto& v : report.violations) ADD_FAILURE() << v;
        EXPECT_TRUE(report.uart_stores.empty());
        EXPECT_EQ(report.console, "");
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(gpr(board, a0 + i), config.args[i]) << "a" << i;
        }
        EXPECT_EQ(gpr(board, sp), layout_.initial_sp);
        // Starts at 2 because register 0 is constant and the slot of register 1 holds the record's
        // base address. The arguments and sp are compared above, and ra depends on the run
        // address. What remains must still hold the values the board seeded, so a start-up that
        // clobbers another register fails here.
        for (unsigned r = 2; r < 32; ++r) {
            const bool temporary = r >= 8 && r <= 11;  // t0-t3: the start-up's own
            if (temporary || (r >= a0 && r <= a3) || r == sp || r == ra) continue;
            EXPECT_EQ(gpr(board, r), sim::firmware_seed(r)) << "register " << r;
        }
        // Callers that fill these 32 bytes beforehand prove that the start-up clears them and does
        // not merely find them zero.
        for (unsigned w = 0; w < 8; ++w) {
            EXPECT_EQ(board.read_word(layout_.loader_variables + 4 * w), 0u) << "loader variable " << w;
        }
    }

    testsupport::LinkedImage image_;
    Layout layout_{};
};

TEST_F(StartupTest, RelocatesFromTheBootFirmwarePlacement)
{
    for (std::uint32_t run_address : {kLoadAddress, 0x80400000u}) {
        SCOPED_TRACE(run_address);
        auto image = link(5000);
        const Bytes raw = testsupport::read_file(image.bin);
        // The copy runs from the link base up to the loader variables, so it is longer than the
        // image file and takes in the space after it.
        const std::uint32_t copy_length = layout_.loader_variables - kLinkBase;

        sim::BoardConfig config;
        // Four different values, so swapped arguments show.
        config.args = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
        // The first round leaves load_at unset and so tests the board's default placement.
        if (run_address != kLoadAddress) config.load_at = run_address;
        sim::Board board(config);
        board.load_elf(image.elf.string());
        // RAM that follows the image at its run address, which the copy takes along,
        // and non-zero loader variables, stack and workspace at the destination.
        const Bytes after = pattern(copy_length - raw.size() + 64, 99);
        board.write(run_address + static_cast<std::uint32_t>(raw.size()), after);
        // Written before the run, so the zeros checked later can only come from the start-up.
        board.write(layout_.loader_variables, Bytes(32, 0xEE));
        const Bytes stack_and_workspace = pattern(0x2000 + 4096, 5);
        board.write(layout_.stack_bottom, stack_and_workspace);

        auto report = board.run();
        expect_common_hand_over(board, report, config);

        Bytes expected = raw;
        // Only the part of the following RAM that falls within copy_length is expected at the
        // destination; the pattern itself runs 64 bytes further.
        expected.insert(expected.end(), after.begin(), after.begin() + (copy_length - raw.size()));
        EXPECT_EQ(board.read(kLinkBase, copy_length), expected);
        // The stack and the 4096 bytes after its 0x2000 must come through as they were, neither
        // cleared nor copied over.
        EXPECT_EQ(board.read(layout_.stack_bottom, stack_and_workspace.size()), stack_and_workspace);
        // ra holds the run address of the instruction after the probe's delay slot.
        EXPECT_GE(gpr(board, ra), run_address);
        // The upper bound keeps ra within the first 256 bytes of the image where it ran, not at
        // the link base.
        EXPECT_LT(gpr(board, ra), run_address + 0x100);

        // Every line of the copy, D then I, ascending; one sync after the last.
        const std::uint32_t lines = copy_length / 32;
        // Two operations per 32-byte line and the sync. This is an ASSERT because the loop below
        // indexes the trace by these figures.
        ASSERT_EQ(report.cache_trace.size(), 2 * lines + 1);
        for (std::uint32_t i = 0; i < lines; ++i) {
            const auto& d = report.cache_trace[2 * i];
            const auto& inv = report.cache_trace[2 * i + 1];
            ASSERT_EQ(d.kind, sim::CacheEvent::cache);
            // 0x15 is hit write-back invalidate on the data cache, 0x10 below hit invalidate on
            // the instruction cache. The write-back has to come first, or an instruction fetch
            // could refill the line from memory that does not hold the copied code yet.
            ASSERT_EQ(d.op, 0x15u);
            ASSERT_EQ(d.address, kLinkBase + 32 * i);
            ASSERT_EQ(inv.kind, sim::CacheEvent::cache);
            ASSERT_EQ(inv.op, 0x10u);
            ASSERT_EQ(inv.address, kLinkBase + 32 * i);
        }
        EXPECT_EQ(report.cache_trace.back().kind, sim::CacheEvent::sync);
    }
}

// Already in place, the image needs no copy and no cache work, but the loader variables must still
// be cleared and the registers handed over as on the relocating path.
TEST_F(StartupTest, AtTheLinkBaseCopiesNothing)
{
    auto image = link(300);
    sim::BoardConfig config;
    config.load_at = kLinkBase;
    sim::Board board(config);
    board.load_elf(image.elf.string());
    const std::uint32_t gap_and_reserve = layout_.loader_variables - layout_.payload_end;
    // Fills everything between the payload and the loader variables. On this path the start-up has
    // no reason to touch it, and the comparison after the run would show a stray write.
    const Bytes reserve = pattern(gap_and_reserve, 3);
    board.write(layout_.payload_end, reserve);
    board.write(layout_.loader_variables, Bytes(32, 0x5A));
    const Bytes stack = pattern(0x2000, 8);
    board.write(layout_.stack_bottom, stack);

    auto report = board.run();
    expect_common_hand_over(board, report, config);
    EXPECT_TRUE(report.cache_trace.empty());
    EXPECT_EQ(board.read(layout_.payload_end, gap_and_reserve), reserve);
    EXPECT_EQ(board.read(layout_.stack_bottom, stack.size()), stack);
    const Bytes raw = testsupport::read_file(image.bin);
    EXPECT_EQ(board.read(kLinkBase, raw.size()), raw);
}

// Each entry value of Status must come out with bit 28 set, which enables coprocessor 0, and the
// low five bits cleared, which means kernel mode, no exception level and interrupts off. The other
// bits pass through: 0x0000FF01 loses bit 0, gains bit 28 and becomes 0x1000FF00.
TEST_F(StartupTest, ProcessorState)
{
    struct Case {
        std::uint32_t entry, expected;
    };
    const Case cases[] = {{0x00400004, 0x10400000}, {0x0000FF01, 0x1000FF00}, {0xFFFFFFFF, 0xFFFFFFE0}};
    auto image = link(64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        sim::BoardConfig config;
        config.status = c.entry;
        // A new board for each case, so no state carries over from the one before.
        sim::Board board(config);
        board.load_elf(image.elf.string());
        auto report = board.run();
        EXPECT_EQ(report.outcome, sim::Outcome::halt) << report.detail;
        EXPECT_EQ(record(board, BOOT_RECORD_STATUS), c.expected);
        EXPECT_EQ(record(board, BOOT_RECORD_CAUSE), 0u);
        EXPECT_EQ(record(board, BOOT_RECORD_COUNT), 0u);
        EXPECT_EQ(record(board, BOOT_RECORD_COMPARE), 0u);
        EXPECT_EQ(record(board, BOOT_RECORD_WATCHLO), 0u);
        EXPECT_EQ(record(board, BOOT_RECORD_WATCHHI), 0u);
        EXPECT_TRUE(report.uart_stores.empty());
    }
}

// An image of the size the layout's own figures are worked out for.
TEST_F(StartupTest, FullSizeImageFigures)
{
    constexpr std::uint32_t kImageSize = 4661467;
    // Linked only to learn how many bytes come before the payload. The second link then picks a
    // payload that brings the whole file to kImageSize, and the size check confirms that this part
    // did not change with the payload.
    auto probe = link(64);
    const std::uint32_t code_and_texts = testsupport::symbol_value(probe.sym_elf, "payload_start") - kLinkBase;
    auto image = link(kImageSize - code_and_texts);
    ASSERT_EQ(testsupport::read_file(image.bin).size(), kImageSize);
    // 0x4F20E0 is 5185760 bytes above the link base. That is the image size of 4661467, plus 5
    // bytes to reach a multiple of 32, plus 512 KiB.
    EXPECT_EQ(layout_.loader_variables, 0x824F20E0u);
    // 0x2010 above the loader variables: their 32 bytes and the 0x2000 of stack, less 16 bytes
    // left free at the top.
    EXPECT_EQ(layout_.initial_sp, 0x824F40F0u);

    sim::BoardConfig config;
    config.symbols = image.sym_elf.string();
    sim::Board board(config);
    board.load_elf(image.elf.string());
    auto report = board.run();
    EXPECT_EQ(report.outcome, sim::Outcome::halt) << report.detail;
    EXPECT_TRUE(report.violations.empty());
    EXPECT_EQ(layout_.loader_variables - kLinkBase, 5185760u);
    // 5185760 / 32 = 162055 lines, two operations each, and the sync.
    ASSERT_EQ(report.cache_trace.size(), 2u * 162055u + 1u);
    // The data-cache operation on the last line, index 162054, lies 32 bytes below the loader
    // variables: the maintenance ends where the copy does.
    EXPECT_EQ(report.cache_trace[2 * 162054].address, 0x824F20C0u);
    EXPECT_EQ(gpr(board, sp), 0x824F40F0u);
    // Everything but the stand-in boot_main is the start-up.
    std::printf("start-up instructions for a %u-byte image: %llu\n", kImageSize,
                static_cast<unsigned long long>(report.instructions - report.function_instructions["boot_main"]));
}

}  // namespace

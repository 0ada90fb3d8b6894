// The whole boot on the simulated board: the real loader around the probe
// kernel or crafted payloads, from the boot firmware's jump to the kernel.
#include "tests/e2e/boot_fixture.h"
#include "tests/lzma/stream_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace e2e {
namespace {

enum Reg { a0 = 4, sp = 29, ra = 31 };
constexpr std::uint32_t kStatusAtEntry = 0x0000FF05;
constexpr std::uint32_t kStatusForKernel = 0x1000FF00;

std::string success_tail()
{
    return on_the_line("Decompressing kernel... done!\nStarting kernel at 80001000...\n\n");
}

TEST(Boot, ProbeKernelBootsAndFindsWhatItWasHanded)
{
    testsupport::TempDir dir("boot-probe");
    const Bytes kernel = probe_kernel();
    sim::BoardConfig config;
    config.args = {0x0A0A0001, 0x0A0A0002, 0x0A0A0003, 0x0A0A0004};
    config.status = kStatusAtEntry;
    config.expect_kernel = kernel;
    auto b = boot(dir, pack(dir, kernel), config);
    const auto& r = b.report;

    EXPECT_EQ(r.outcome, sim::Outcome::kernel) << r.detail;
    for (const auto& v : r.violations) ADD_FAILURE() << v;
    const std::string loader_output = expected_preamble() + success_tail();
    ASSERT_EQ(r.console.substr(0, loader_output.size()), loader_output);
    EXPECT_EQ(b.board->read(kKernelAddress, kernel.size()), kernel);

    // The probe's own report of what it was handed.
    const std::string probe_line = r.console.substr(loader_output.size());
    char expected[256];
    std::snprintf(expected, sizeof expected, "a0=%08x a1=%08x a2=%08x a3=%08x sp=%08x", config.args[0],
                  config.args[1], config.args[2], config.args[3], b.symbol("initial_stack_pointer"));
    EXPECT_NE(probe_line.find(expected), std::string::npos) << probe_line;
    // ra is the start-up's run-address probe value; the firmware's non-zero
    // Cause and watch pair were zeroed by the start-up.
    std::snprintf(expected, sizeof expected,
                  "ra=%08x status=%08x cause=00000000 compare=00000000 watchlo=00000000 watchhi=00000000",
                  kKernelAddress + (b.symbol("run_address_probe") - b.symbol("startup")), kStatusForKernel);
    EXPECT_NE(probe_line.find(expected), std::string::npos) << probe_line;
    EXPECT_NE(probe_line.find("checksum=ok"), std::string::npos) << probe_line;

    std::printf("default image: %llu instructions, lowest sp 0x%08x (%u bytes below the stack top)\n",
                static_cast<unsigned long long>(r.instructions), r.min_sp, b.symbol("stack_top") - r.min_sp);
    for (const auto& [name, count] : r.function_instructions) {
        std::printf("  %-28s %llu\n", name.c_str(), static_cast<unsigned long long>(count));
    }
}

// The calling convention, not luck, hands these to the kernel: s0-s7 and fp
// are callee-saved, gp, k0 and k1 are never touched, ra comes back from the
// boot entry's frame.
TEST(Boot, KernelEntryRegisters)
{
    testsupport::TempDir dir("boot-regs");
    sim::BoardConfig config;
    config.stop_at_kernel = true;
    config.status = kStatusAtEntry;
    auto b = boot(dir, pack(dir, probe_kernel()), config);
    ASSERT_TRUE(b.report.kernel_entry.has_value()) << b.report.detail;
    const auto& k = *b.report.kernel_entry;
    EXPECT_EQ(k.pc, kKernelAddress);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(k.gpr[a0 + i], config.args[i]) << "a" << i;
    EXPECT_EQ(k.gpr[sp], b.symbol("initial_stack_pointer"));
    for (unsigned r : {16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 26u, 27u, 28u, 30u}) {
        EXPECT_EQ(k.gpr[r], sim::firmware_seed(r)) << sim::register_name(r);
    }
    EXPECT_EQ(k.gpr[ra], kKernelAddress + (b.symbol("run_address_probe") - b.symbol("startup")));
    EXPECT_EQ(k.status, kStatusForKernel);
    for (const auto& v : b.report.violations) ADD_FAILURE() << v;

    // Up to the kernel every instruction is the loader's, the start-up's at
    // its run address included: one pass of the copy loop per word.
    const auto& counts = b.report.function_instructions;
    EXPECT_EQ(counts.count("(outside symbols)"), 0u);
    const std::uint64_t words = (b.symbol("loader_variables") - b.symbol("startup")) / 4;
    ASSERT_EQ(counts.count("relocation_copy"), 1u);
    EXPECT_GE(counts.at("relocation_copy"), 6 * words);
    EXPECT_LT(counts.at("relocation_copy"), 6 * words + 8);
}

Bytes literal_stream(const Bytes& kernel)
{
    lzmatest::StreamWriter w(1, 2, 2);
    w.literals(kernel);
    return w.finish();
}

TEST(Boot, FailureEndings)
{
    struct Case {
        const char* name;
        Bytes payload;
        std::string tail;
    };
    const Bytes good = literal_stream(Bytes(40, 0x11));
    Bytes cut = good;
    cut.resize(8);
    const std::string halted = on_the_line("\nSystem halted!\n");
    const std::string too_large = on_the_line("Kernel size exceeds the kernel region!\n");
    const Case cases[] = {
        {"properties 225", payload(225, 40, good), on_the_line("Incorrect LZMA stream properties!\n") + halted},
        {"properties 255", payload(255, 40, good), on_the_line("Incorrect LZMA stream properties!\n") + halted},
        {"stream cut short", payload(0x6D, 40, cut), on_the_line("Decompressing kernel... failed, data error!\n") + halted},
        {"size past the link base", payload(0x6D, 33550337, good), too_large + halted},
        {"unknown size", payload(0x6D, ~0ull, good), too_large + halted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir("boot-fail");
        const Bytes untouched(4096, 0xC3);
        auto b = boot(dir, c.payload, {}, [&](sim::Board& board, const testsupport::LinkedImage& image) {
            board.write(testsupport::symbol_value(image.sym_elf, "workspace_base"), untouched);
        });
        EXPECT_EQ(b.report.outcome, sim::Outcome::halt) << b.report.detail;
        EXPECT_EQ(b.report.console, expected_preamble() + c.tail);
        for (const auto& v : b.report.violations) ADD_FAILURE() << v;
        const bool decoded = c.tail.find("Decompressing") != std::string::npos;
        if (!decoded) {
            // Refused before decoding: no decoder state past the split, no workspace fill.
            EXPECT_EQ(b.board->read(b.symbol("workspace_base"), untouched.size()), untouched);
            EXPECT_EQ(b.board->read_word(b.symbol("decoder_workspace")), 0u);
        }
        // Nothing reached the link base: the image there is intact.
        const Bytes raw = testsupport::read_file(b.image.bin);
        EXPECT_EQ(b.board->read(kLinkBase, raw.size()), raw);
    }
}

// The probability table lies at the workspace base, holds exactly its
// entries, all 1024 before any symbol is decoded, and nothing beyond it.
TEST(Boot, DecoderWorkspace)
{
    struct Case {
        std::uint8_t properties;
        std::uint32_t entries;
    };
    for (const Case c : {Case{0x6D, 7990}, Case{0, 2614}, Case{45, 2614}}) {
        SCOPED_TRACE(int{c.properties});
        testsupport::TempDir dir("boot-workspace");
        lzmatest::StreamWriter w(c.properties % 9, c.properties / 9 % 5, c.properties / 45);
        const Bytes sentinel{0xDE, 0xAD, 0xBE, 0xEF};
        sim::BoardConfig config;
        config.stop_at_kernel = true;
        // Size 0: the table is filled and no symbol is decoded.
        auto b = boot(dir, payload(c.properties, 0, w.finish()), config,
                      [&](sim::Board& board, const testsupport::LinkedImage& image) {
                          const auto base = testsupport::symbol_value(image.sym_elf, "workspace_base");
                          board.write(base + 4 * c.entries, sentinel);
                      });
        EXPECT_EQ(b.report.outcome, sim::Outcome::kernel) << b.report.detail;
        const std::uint32_t base = b.symbol("workspace_base");
        EXPECT_EQ(b.board->read_word(b.symbol("decoder_workspace")), base);
        EXPECT_EQ(base, b.symbol("stack_top"));
        const Bytes table = b.board->read(base, 4 * c.entries);
        for (std::uint32_t i = 0; i < c.entries; ++i) {
            const std::uint32_t entry = table[4 * i] | table[4 * i + 1] << 8 | table[4 * i + 2] << 16 |
                                        static_cast<std::uint32_t>(table[4 * i + 3]) << 24;
            ASSERT_EQ(entry, 1024u) << "entry " << i;
        }
        EXPECT_EQ(b.board->read(base + 4 * c.entries, 4), sentinel);
        EXPECT_EQ(b.board->read_word(b.symbol("decoder_lc")), c.properties % 9u);
        EXPECT_EQ(b.board->read_word(b.symbol("decoder_lp")), c.properties / 9u % 5u);
        EXPECT_EQ(b.board->read_word(b.symbol("decoder_pb")), c.properties / 45u);
    }
}

// The flush covers exactly the lines holding [kernel address, + kernel size),
// D then I for each line in turn, and nothing follows the last line.
TEST(Boot, KernelRegionFlush)
{
    struct Case {
        const char* name;
        std::uint32_t kernel_size;
        std::uint32_t literals;  // symbols before an end marker; = size when none
        bool end_marker;
    };
    const Case cases[] = {
        {"size 0", 0, 0, false},       {"size 1", 1, 1, false},
        {"size 32", 32, 32, false},    {"size 33", 33, 33, false},
        {"size 1000", 1000, 1000, false}, {"early end marker", 100, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lzmatest::StreamWriter w(1, 2, 2);
        for (std::uint32_t i = 0; i < c.literals; ++i) w.literal(static_cast<std::uint8_t>(i * 7));
        if (c.end_marker) w.end_marker();
        testsupport::TempDir dir("boot-flush");
        sim::BoardConfig config;
        config.stop_at_kernel = true;
        auto b = boot(dir, payload(0x6D, c.kernel_size, w.finish()), config);
        EXPECT_EQ(b.report.outcome, sim::Outcome::kernel) << b.report.detail;
        EXPECT_EQ(b.report.console, expected_preamble() + success_tail());
        for (const auto& v : b.report.violations) ADD_FAILURE() << v;

        const auto events = flush_events(b.report);
        const std::uint32_t lines = (c.kernel_size + 31) / 32;
        ASSERT_EQ(events.size(), 2 * lines);
        for (std::uint32_t i = 0; i < lines; ++i) {
            EXPECT_EQ(events[2 * i].kind, sim::CacheEvent::cache);
            EXPECT_EQ(events[2 * i].op, 0x15u);
            EXPECT_EQ(events[2 * i].address, kKernelAddress + 32 * i);
            EXPECT_EQ(events[2 * i + 1].op, 0x10u);
            EXPECT_EQ(events[2 * i + 1].address, kKernelAddress + 32 * i);
        }
        EXPECT_EQ(b.board->read(kKernelAddress, c.literals), Bytes(w.output().begin(), w.output().end()));
    }
}

// The largest kernel the region holds ends its flush at the line below the
// link base and leaves the loader's image alone.
TEST(Boot, LargestKernel)
{
    constexpr std::uint32_t kLimit = 33550336;
    lzmatest::StreamWriter w(1, 2, 2);
    w.literal(0x5A);
    for (std::uint32_t left = kLimit - 1; left > 0;) {
        const std::uint32_t n = left >= 273 ? 273 : (left >= 2 ? left : 2);
        w.match(1, n);
        left -= std::min(n, left);
    }
    testsupport::TempDir dir("boot-largest");
    sim::BoardConfig config;
    config.stop_at_kernel = true;
    auto b = boot(dir, payload(0x6D, kLimit, w.finish()), config);
    EXPECT_EQ(b.report.outcome, sim::Outcome::kernel) << b.report.detail;
    for (const auto& v : b.report.violations) ADD_FAILURE() << v;
    const auto events = flush_events(b.report);
    ASSERT_EQ(events.size(), 2u * (kLimit / 32));
    EXPECT_EQ(events.back().address, 0x81FFFFE0u);
    EXPECT_EQ(b.board->read(0x81FFFFFF, 1), Bytes{0x5A});
    const Bytes raw = testsupport::read_file(b.image.bin);
    EXPECT_EQ(b.board->read(kLinkBase, raw.size()), raw);
}

// A kernel of several MiB of real MIPS code arrives byte for byte.
TEST(Boot, LargeRealisticKernel)
{
    testsupport::TempDir dir("boot-large");
    const Bytes kernel = padded_probe(dir, 6u << 20);
    sim::BoardConfig config;
    config.expect_kernel = kernel;
    auto b = boot(dir, pack(dir, kernel), config);
    EXPECT_EQ(b.report.outcome, sim::Outcome::kernel) << b.report.detail;
    for (const auto& v : b.report.violations) ADD_FAILURE() << v;
    EXPECT_NE(b.report.console.find("checksum=ok"), std::string::npos) << b.report.console;
    std::printf("6 MiB kernel: %llu instructions, lowest sp 0x%08x\n",
                static_cast<unsigned long long>(b.report.instructions), b.report.min_sp);
    for (const auto& [name, count] : b.report.function_instructions) {
        std::printf("  %-28s %llu\n", name.c_str(), static_cast<unsigned long long>(count));
    }
}

}  // namespace
}  // namespace e2e

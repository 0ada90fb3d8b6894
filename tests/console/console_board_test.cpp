// The console on the simulated board: the real UART path, console_printf on
// the o32 calling convention, the fatal stop and the stack a print uses.
#include "sim/board.h"
#include "tests/console/fixture_modes.h"
#include "tests/support/files.h"
#include "tests/support/image_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::symbol_value;

// A slow transmitter: every byte keeps the line busy for this many status
// polls, so a store that does not wait for it shows up as a violation.
constexpr std::uint32_t busy_reads = 40;

const std::string fatal_text = "fatal error in lp_Print!";

const testsupport::LinkedImage& fixture_image()
{
    static testsupport::TempDir dir("console-board");
    static const testsupport::LinkedImage image = testsupport::link_image(
        dir.path(), testsupport::Bytes(16, 0), {testsupport::target_object("console_fixture")});
    return image;
}

struct BoardRun {
    std::unique_ptr<sim::Board> board;
    sim::Report report;
};

// The board every run here uses; stray input arrives on the receive side
// early, as the board does by default.
sim::BoardConfig board_config()
{
    sim::BoardConfig config;
    config.uart_busy_reads = busy_reads;
    config.budget = 20'000'000;
    return config;
}

BoardRun boot(std::uint32_t a0, sim::BoardConfig config = board_config())
{
    config.args[0] = a0;
    BoardRun run{std::make_unique<sim::Board>(config), {}};
    run.board->load_elf(fixture_image().elf.string());
    run.report = run.board->run();
    return run;
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", value);
    return text;
}

std::uint32_t halt_loop_address()
{
    return symbol_value(fixture_image().sym_elf, "halt_loop");
}

// What the holding register must receive for these line bytes: each byte as
// a signed character widened to 32 bits.
std::vector<std::uint32_t> stored_words(const std::string& line)
{
    std::vector<std::uint32_t> words;
    for (char byte : line) {
        words.push_back(static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(byte))));
    }
    return words;
}

void expect_both_waits(const std::vector<sim::UartStore>& stores)
{
    ASSERT_FALSE(stores.empty());
    for (std::size_t i = 0; i < stores.size(); ++i) {
        SCOPED_TRACE("store " + std::to_string(i));
        // The writer polls through the whole busy time after its store...
        EXPECT_EQ(stores[i].busy_reads_after, busy_reads);
        // ...then sees the idle line once to return, and once more before the
        // next store; the last store is followed by the halt.
        EXPECT_EQ(stores[i].idle_reads_after, i + 1 < stores.size() ? 2u : 1u);
    }
}

const std::string printed_lines = std::string("Starting kernel at 80001000...\n\r\n\r") + "Zyyff\n\r" +
                                  "\xff\x80\n\r" + "done!\n\r" +
                                  "11111111 22222222 33333333 44444444 55555555\n\r";

TEST(ConsoleOnBoard, PrintsThroughTheUartAsSignExtendedWords)
{
    const BoardRun run = boot(0);
    const sim::Report& report = run.report;
    EXPECT_EQ(report.outcome, sim::Outcome::halt) << report.detail;
    EXPECT_EQ(report.pc, halt_loop_address());
    EXPECT_TRUE(report.violations.empty()) << report.violations.front();
    EXPECT_EQ(report.console, printed_lines);

    std::vector<std::uint32_t> values;
    for (const auto& store : report.uart_stores) {
        values.push_back(store.value);
    }
    EXPECT_EQ(values, stored_words(printed_lines));
    // Spelled out: 0xFF goes to the register as 0xFFFFFFFF, the added
    // carriage return as 0x0000000D.
    const auto ff = std::find(values.begin(), values.end(), 0xFFFFFFFFu);
    ASSERT_NE(ff, values.end());
    EXPECT_EQ(*(ff + 1), 0xFFFFFF80u);
    EXPECT_EQ(*(ff + 2), 0x0000000Au);
    EXPECT_EQ(*(ff + 3), 0x0000000Du);

}

// The writer tests bit 6 alone. On the same board a writer that waits for
// the whole status word to read 0x60 never stores: data ready is set.
TEST(ConsoleOnBoard, StrayInputOnTheLineStopsAWholeWordWaitButNotTheWriter)
{
    const sim::BoardConfig config = board_config();
    ASSERT_TRUE(config.uart_input_after_reads.has_value());
    const std::string whole_word = std::string(TARGET_BUILD_DIR) + "/sim-fixtures/uart_whole_word.elf";
    sim::Board fixture(config);
    fixture.load_elf(whole_word);
    const sim::Report hung = fixture.run();
    EXPECT_EQ(hung.outcome, sim::Outcome::budget) << hung.detail;
    EXPECT_TRUE(hung.uart_stores.empty());

    const BoardRun run = boot(0, config);
    EXPECT_EQ(run.report.outcome, sim::Outcome::halt) << run.report.detail;
    EXPECT_TRUE(run.report.violations.empty()) << run.report.violations.front();
    EXPECT_EQ(run.report.console, printed_lines);
    expect_both_waits(run.report.uart_stores);
}

TEST(ConsoleOnBoard, FiveArgumentWordsFormOneArrayInTheCallersFrame)
{
    const BoardRun run = boot(0);
    ASSERT_EQ(run.report.outcome, sim::Outcome::halt) << run.report.detail;
    EXPECT_NE(run.report.console.find("11111111 22222222 33333333 44444444 55555555\n\r"), std::string::npos)
        << run.report.console;

    // Words 1 to 3 came in a1 to a3 and were stored into the caller's save
    // area; 4 and 5 were stored by the caller above it. lp_Print read them as
    // one array: they must stand there back to back, once.
    const auto& image = fixture_image();
    const std::uint32_t stack_bottom = symbol_value(image.sym_elf, "stack_bottom");
    const std::uint32_t stack_top = symbol_value(image.sym_elf, "stack_top");
    const std::uint32_t words[] = {CONSOLE_FIXTURE_WORD_1, CONSOLE_FIXTURE_WORD_2, CONSOLE_FIXTURE_WORD_3,
                                   CONSOLE_FIXTURE_WORD_4, CONSOLE_FIXTURE_WORD_5};
    std::vector<std::uint32_t> found;
    for (std::uint32_t address = stack_bottom; address + sizeof(words) <= stack_top; address += 4) {
        bool match = true;
        for (std::size_t i = 0; i < 5 && match; ++i) {
            match = run.board->read_word(address + static_cast<std::uint32_t>(4 * i)) == words[i];
        }
        if (match) {
            found.push_back(address);
        }
    }
    ASSERT_EQ(found.size(), 1u);
    // The array lies in boot_main's frame, 4 bytes above its stack pointer:
    // below the 16 bytes that the start-up leaves above boot_main's entry sp.
    EXPECT_LT(found[0] + sizeof(words), symbol_value(image.sym_elf, "initial_stack_pointer"));
}

TEST(ConsoleOnBoard, FatalStopEndsInTheHaltLoop)
{
    const BoardRun run = boot(CONSOLE_FIXTURE_FATAL_MODE);
    const sim::Report& report = run.report;
    EXPECT_EQ(report.outcome, sim::Outcome::halt) << report.detail;
    EXPECT_EQ(report.pc, halt_loop_address());
    EXPECT_TRUE(report.violations.empty()) << report.violations.front();
    // The literal run before the field stays; the field never starts, and the
    // call does not come back.
    EXPECT_EQ(report.console, "abc" + fatal_text);
    expect_both_waits(report.uart_stores);
}

TEST(ConsoleOnBoard, APrintLeavesMoreThanSevenKiBOfTheStack)
{
    const auto& image = fixture_image();
    const std::uint32_t stack_top = symbol_value(image.sym_elf, "stack_top");
    const std::uint32_t initial_sp = symbol_value(image.sym_elf, "initial_stack_pointer");
    for (std::uint32_t a0 : {0u, CONSOLE_FIXTURE_FATAL_MODE}) {
        const BoardRun run = boot(a0);
        ASSERT_EQ(run.report.outcome, sim::Outcome::halt) << run.report.detail;
        const std::uint32_t min_sp = run.report.min_sp;
        ASSERT_LE(min_sp, initial_sp);
        const std::uint32_t used = stack_top - min_sp;
        const std::string figure = std::string(a0 == 0 ? "prints" : "fatal stop") + ": stack top " +
                                   hex(stack_top) + ", lowest sp " + hex(min_sp) + ", " + std::to_string(used) +
                                   " bytes below the stack top, " + std::to_string(initial_sp - min_sp) +
                                   " below the start-up's stack pointer";
        std::cout << figure << "\n";
        RecordProperty(a0 == 0 ? "stack_prints" : "stack_fatal_stop", figure);
        EXPECT_LT(used, 1024u);
    }
}

}  // namespace

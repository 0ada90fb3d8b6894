// The boot firmware's entry and the kernel's: what the board hands over, what
// it records, and how a run through the kernel ends.
#include <gtest/gtest.h>

#include <set>

#include "sim/elf32.h"
#include "tests/sim/sim_fixtures.h"

namespace {

using sim::Outcome;
using simtest::fixture;
using simtest::run_fixture;

// Checks the register state at two points, the firmware's entry and the kernel's, and what the
// board verifies when control reaches the kernel. Most of the tests start from distinct_args, so
// that a value in the wrong register shows, and set stop_at_kernel when the kernel's own
// instructions must not run. The expected-kernel tests then vary only the bytes to compare with.
// The last two tests cover an image placed elsewhere and a halt that must not count as a kernel's
// end.
constexpr uint32_t kernel_address = 0x80001000;

sim::BoardConfig distinct_args() {
  sim::BoardConfig cfg;
  // These go to registers 4 to 7 in this order. All four differ, so two swapped arguments cannot
  // pass unnoticed.
  cfg.args = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
  cfg.status = 0x0000FF01;
  return cfg;
}

TEST(BoardEntry, FirmwareSeedsEveryRegisterWithADistinctValue) {
  const auto cfg = distinct_args();
  const auto r = run_fixture("halt", cfg);
  std::set<uint32_t> seen;
  // Starts at 1 because register 0 reads as zero on MIPS and cannot be seeded. It is checked on
  // its own below.
  for (unsigned i = 1; i < 32; ++i) {
    // Register 5, for example, must hold the second argument, 0x55667788, and register 8 its own
    // seed.
    const uint32_t want = i >= 4 && i <= 7 ? cfg.args[i - 4] : sim::firmware_seed(i);
    EXPECT_EQ(r.firmware_entry.gpr[i], want) << sim::register_name(i);
    EXPECT_NE(want, 0u);
    seen.insert(want);
  }
  // A set drops duplicates, so 31 entries for registers 1 to 31 prove that no two share a value.
  EXPECT_EQ(seen.size(), 31u);
  EXPECT_EQ(r.firmware_entry.gpr[0], 0u);
  EXPECT_EQ(r.firmware_entry.status, 0x0000FF01u);
  EXPECT_EQ(r.firmware_entry.pc, 0x80001000u);
}

TEST(BoardEntry, KernelEntryRecordsTheRegistersTheLoaderLeft) {
  auto cfg = distinct_args();
  cfg.stop_at_kernel = true;
  const auto r = run_fixture("kernel_flushed", cfg);
  ASSERT_EQ(r.outcome, Outcome::kernel) << r.detail;
  EXPECT_EQ(r.pc, kernel_address);
  EXPECT_TRUE(r.violations.empty());
  // The record is optional and is dereferenced next, so the test must stop here if the kernel was
  // not reached.
  ASSERT_TRUE(r.kernel_entry);
  const auto& k = *r.kernel_entry;
  EXPECT_EQ(k.pc, kernel_address);
  const std::pair<const char*, uint32_t> set_by_fixture[] = {
      {"at", 0x01010101}, {"v0", 0x02020202}, {"v1", 0x03030303}, {"t0", 0x08080808}, {"t1", 0x09090909},
      {"t2", 0x0A0A0A0A}, {"t3", 0x0B0B0B0B}, {"t4", 0x0C0C0C0C}, {"t5", 0x0D0D0D0D}, {"t6", 0x0E0E0E0E},
      {"t7", 0x0F0F0F0F}, {"s0", 0x10101010}, {"s1", 0x11111111}, {"s2", 0x12121212}, {"s3", 0x13131313},
      {"s4", 0x14141414}, {"s5", 0x15151515}, {"s6", 0x16161616}, {"s7", 0x17171717}, {"t8", 0x18181818},
      {"t9", kernel_address}, {"sp", 0x824F40F0}};
  for (unsigned i = 0; i < 32; ++i) {
    const std::string name = sim::register_name(i);
    // The value the firmware handed over is the default, and the fixture's list then overrides it
    // by name. A register the loader left alone must still hold its seed or argument at the
    // kernel's entry.
    uint32_t want = i == 0 ? 0 : i >= 4 && i <= 7 ? cfg.args[i - 4] : sim::firmware_seed(i);
    for (const auto& [n, v] : set_by_fixture)
      if (name == n) want = v;
    EXPECT_EQ(k.gpr[i], want) << name;
  }
  EXPECT_EQ(k.status, 0x0000FF01u);
  // The lowest stack pointer of the run, 0x824F3FF0, lies 0x100 below the value at entry, so the
  // loader had moved it back up before the jump.
  EXPECT_EQ(r.min_sp, 0x824F40F0u - 0x100);
}

TEST(BoardEntry, StopAtKernelRunsNoKernelInstruction) {
  auto cfg = distinct_args();
  const auto through = run_fixture("kernel_flushed", cfg);
  cfg.stop_at_kernel = true;
  const auto stopped = run_fixture("kernel_flushed", cfg);
  EXPECT_EQ(through.outcome, Outcome::kernel);
  EXPECT_NE(through.detail.find("normal end"), std::string::npos);
  // The two are the branch to itself and the nop in its delay slot.
  EXPECT_EQ(through.instructions, stopped.instructions + 2);  // the kernel's loop block, once
}

TEST(BoardEntry, ExpectedKernelIsComparedAtEntry) {
  const std::vector<uint8_t> kernel = {0xFF, 0xFF, 0x00, 0x10, 0, 0, 0, 0};  // b . ; nop
  auto cfg = distinct_args();
  cfg.stop_at_kernel = true;
  cfg.expect_kernel = kernel;
  EXPECT_TRUE(run_fixture("kernel_flushed", cfg).violations.empty());

  auto wrong = kernel;
  // Byte 5 belongs to the nop, which is all zeros in memory. The report must give both the offset
  // and the address, 0x80001000 + 5.
  wrong[5] = 0x01;
  cfg.expect_kernel = wrong;
  const auto r = run_fixture("kernel_flushed", cfg);
  ASSERT_EQ(r.violations.size(), 1u);
  EXPECT_NE(r.violations[0].find("differs from the expected kernel at offset 0x5 (0x80001005): 0x00, expected 0x01"),
            std::string::npos)
      << r.violations[0];

  auto longer = kernel;
  longer.push_back(0x42);  // one byte the loader did not write
  cfg.expect_kernel = longer;
  EXPECT_TRUE(simtest::has_violation(run_fixture("kernel_flushed", cfg), "at offset 0x8 "));
}

TEST(BoardEntry, KernelRegionMustBeCoherentEvenWhereTheKernelHasNotRunYet) {
  auto cfg = distinct_args();
  cfg.stop_at_kernel = true;  // only the first block of the kernel is fetched
  const auto r = run_fixture("kernel_skip_last_line", cfg);
  EXPECT_TRUE(simtest::has_violation(r, "kernel entry: 1 line(s)", "first 0x80001040"));
  // With an expected kernel of two lines the third line is not the kernel's.
  std::vector<uint8_t> two_lines(64, 0);
  // Puts a branch to itself at the start of each 32-byte line. The third byte of the instruction
  // is zero already. The 64 bytes end at 0x80001040, just where the unflushed line begins.
  for (size_t at : {0u, 32u}) {
    two_lines[at] = 0xFF;
    two_lines[at + 1] = 0xFF;
    two_lines[at + 3] = 0x10;
  }
  cfg.expect_kernel = two_lines;
  EXPECT_EQ(run_fixture("kernel_skip_last_line", cfg).violations, std::vector<std::string>{});
}

TEST(BoardEntry, ThePlaceOfTheSegmentCanBeChosen) {
  sim::BoardConfig cfg;
  cfg.load_at = 0x80200000;
  // The board is built by hand here because its memory is read after the run, which a result alone
  // does not offer.
  sim::Board board(cfg);
  board.load_elf(fixture("halt"));
  const auto r = board.run();
  EXPECT_EQ(r.outcome, Outcome::halt);
  // The loop lies 0x10 into the segment, so it moves with it, from 0x80001010 to 0x80200010.
  EXPECT_EQ(r.pc, 0x80200010u);
  EXPECT_EQ(r.firmware_entry.pc, 0x80200000u);
  EXPECT_EQ(board.read_word(0x80200010), 0x1000FFFFu);  // the loop, placed there
}

TEST(BoardEntry, AHaltLoopInTheKernelRegionBeforeKernelEntryIsAHalt) {
  // The fixture never ran at the link base: its loop at 0x80001010 is no
  // kernel's normal end.
  const auto r = run_fixture("halt");
  EXPECT_EQ(r.outcome, Outcome::halt);
  // Reaching an address in the kernel region is not enough: without a recorded entry the run
  // counts as an ordinary halt.
  EXPECT_FALSE(r.kernel_entry);
  EXPECT_EQ(r.min_sp, 0xFFFFFFFFu);
}

}  // namespace

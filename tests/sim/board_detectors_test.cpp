// Each detector of the board, proven on a fixture that breaks exactly that
// rule, next to a twin that breaks none.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/sim_fixtures.h"

namespace {

using sim::Outcome;
using simtest::fixture;
using simtest::run_fixture;
using simtest::symbol;

// Runs small fixture programs on the simulated board and compares how each run ends with what the
// table rows or the tests demand. A row goes through run_fixture with its own budget, then the
// outcome, the final address and the violations are checked in that order. The later tests look at
// what a result holds besides its end: fault details, waits around UART stores, the cache trace
// and instruction counts. Each run gets its own configuration or the default one, and several
// tests run one fixture twice so that a single changed setting explains the difference.
struct Case {
  const char* fixture;
  Outcome outcome;
  // Null leaves the end address unchecked. A string that starts with its terminator stands for the
  // fixed address 0x80001000, and other text is looked up as a symbol in the fixture's own ELF
  // file.
  const char* pc_symbol;     // where the run must end
  const char* violation;     // text of the one violation, or nullptr for none
  // Searched for separately from the text above, so the two may stand apart and in either order,
  // but both must be in the first violation.
  const char* also = "";     // more text of that violation
  uint64_t budget = 4'000'000'000;
  // The whole number of violations the run may report, not just those with matching text. Only the
  // first one has its text examined.
  size_t count = 1;  // how often that violation is reported
};

// The same value as the default budget. Rows are filled by position, so a row that sets the count
// must also spell out the budget before it.
constexpr uint64_t full = 4'000'000'000;

// A row that stops early keeps the defaults for the rest: uart_no_wait_before gets the full budget
// and a count of 1. The row for loop_forever lowers the budget to 100000 so that it ends soon, and
// names no end address.
const Case cases[] = {
    // UART
    {"uart_ok", Outcome::halt, "halt_here", nullptr},
    {"uart_no_wait_before", Outcome::halt, "halt_here", "while the transmitter is busy", "store 0"},
    {"uart_no_wait_after", Outcome::halt, "halt_here", "halt loop reached while the last character", "store 2"},
    {"uart_other_register", Outcome::halt, "halt_here", "store of 0x00000003 to LCR"},
    {"uart_read_other", Outcome::halt, "halt_here", "only the line status register may be read"},
    {"uart_byte_store", Outcome::halt, "halt_here", "1-byte store to the holding register"},
    {"uart_cached_window", Outcome::halt, "halt_here", "device store to 0x9e000c00 through the cached window"},
    {"uart_cached_load", Outcome::halt, "halt_here", "device load from 0x9e000c14 through the cached window"},
    {"uart_not_a_device", Outcome::fault, "not_a_device", nullptr},
    // caches: code copied to 0x80100000 and run there
    {"copy_clean", Outcome::halt, "halt_here", nullptr},
    {"copy_twice", Outcome::halt, "halt_here", nullptr},
    {"copy_no_writeback", Outcome::halt, "halt_here", "line 0x80100000, which is dirty in the data cache (not written back)",
     "", full, 2},  // and the same for the second line
    {"copy_no_invalidate", Outcome::halt, "halt_here",
     "line 0x80100000, which is stale in the instruction cache (not invalidated)", "", full, 2},
    {"copy_skip_last", Outcome::halt, "halt_here", "fetch at 0x80100020 from line 0x80100020", "dirty"},
    // ends of a run
    {"halt", Outcome::halt, "halt_here", nullptr},
    {"loop_1000", Outcome::halt, "halt_here", nullptr},
    {"loop_forever", Outcome::budget, nullptr, nullptr, "", 100000},
    {"fault_none", Outcome::halt, "halt_here", nullptr},
    {"fault_load_outside", Outcome::fault, "fault_block", nullptr},
    {"fault_load_ram_end", Outcome::halt, "halt_here", nullptr},
    {"fault_store_outside", Outcome::fault, "fault_block", nullptr},
    {"fault_store_ram_end", Outcome::halt, "halt_here", nullptr},
    {"fault_break", Outcome::fault, "fault_block", nullptr},
    {"fault_unaligned", Outcome::fault, "fault_block", nullptr},
    {"fault_reserved", Outcome::fault, "fault_block", nullptr},
    // the kernel's entry, from a stand-in loader at the link base
    {"kernel_flushed", Outcome::kernel, "", nullptr},
    {"kernel_unflushed", Outcome::kernel, "", "fetch at 0x80001000 from line 0x80001000",
     "dirty in the data cache (not written back) and stale in the instruction cache"},
    {"kernel_skip_last_line", Outcome::kernel, "",
     "kernel entry: 1 line(s) of the kernel region are dirty in the data cache or stale in the instruction cache",
     "(first 0x80001040, last 0x80001040)"},
    {"kernel_uart_not_drained", Outcome::kernel, "", "kernel entered while the last character", "0x0000002a"},
};

TEST(BoardDetectors, EachFixtureEndsWhereItMustWithItsOneViolation) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    sim::BoardConfig cfg;
    cfg.budget = c.budget;
    const auto r = run_fixture(c.fixture, cfg);
    EXPECT_EQ(r.outcome, c.outcome) << r.detail;
    if (c.pc_symbol) {
      // The symbol is looked up in the same file that ran. For kernel_flushed no lookup takes
      // place and the run must end at 0x80001000.
      EXPECT_EQ(r.pc, *c.pc_symbol ? symbol(fixture(c.fixture), c.pc_symbol) : 0x80001000u) << r.detail;
    }
    if (c.violation) {
      // This has to stop the row's checks on a mismatch, because the lines below index the first
      // violation. The message guards itself against an empty list for the same reason.
      ASSERT_EQ(r.violations.size(), c.count) << (r.violations.empty() ? "" : r.violations[0]);
      EXPECT_NE(r.violations[0].find(c.violation), std::string::npos) << r.violations[0];
      EXPECT_NE(r.violations[0].find(c.also), std::string::npos) << r.violations[0];
    } else {
      // Comparing with an empty list, rather than asking whether it is empty, makes a failure
      // print the violations that were found.
      EXPECT_EQ(r.violations, std::vector<std::string>{});
    }
  }
}

// The table above checks only that these runs fault and where. This one checks the reason text,
// which must name the address and size or the exception.
TEST(BoardDetectors, FaultsNameWhatWentWrong) {
  const struct {
    const char* fixture;
    const char* detail;
  } cases[] = {
      {"fault_load_outside", "load from 0x9f000000 (4 bytes): outside RAM and the devices"},
      {"fault_store_outside", "store to 0xb0000000 (4 bytes): outside RAM and the devices"},
      {"fault_break", "CPU exception 18 (break)"},
      {"fault_unaligned", "CPU exception 12 (address error on load or fetch)"},
      {"fault_reserved", "CPU exception 20 (reserved instruction)"},
      {"uart_not_a_device", "store to 0xbe000000: no device there"},
  };
  for (const auto& c : cases) {
    const auto r = run_fixture(c.fixture);
    EXPECT_NE(r.detail.find(c.detail), std::string::npos) << c.fixture << ": " << r.detail;
  }
}

TEST(BoardDetectors, RamSizeBoundsTheRam) {
  sim::BoardConfig small;
  // The limit applies to this run only. The second run uses the default configuration and must get
  // through the same load, so the fault comes from the RAM size and not from the fixture.
  small.ram_mib = 16;  // the last word of 256 MiB is no longer there
  EXPECT_EQ(run_fixture("fault_load_ram_end", small).outcome, Outcome::fault);
  EXPECT_EQ(run_fixture("fault_load_ram_end").outcome, Outcome::halt);
}

TEST(BoardDetectors, UartStoresRecordTheWaitsAroundThem) {
  const auto ok = run_fixture("uart_ok");
  EXPECT_EQ(ok.console, "ok\n");
  // One store for each of the three console characters. The count must hold before the stores are
  // indexed.
  ASSERT_EQ(ok.uart_stores.size(), 3u);
  for (const auto& s : ok.uart_stores) {
    EXPECT_EQ(s.busy_reads_after, 3u);
    EXPECT_GE(s.idle_reads_after, 1u);
  }
  // Reads ahead of the first store belong to no store and are counted on their own: three busy,
  // then one idle, four in all.
  EXPECT_EQ(ok.uart_busy_reads_before_first_store, 3u);
  EXPECT_EQ(ok.uart_idle_reads_before_first_store, 1u);

  const auto late = run_fixture("uart_no_wait_after");
  ASSERT_EQ(late.uart_stores.size(), 3u);
  // Status reads are credited to the store before them. A missing final wait therefore shows only
  // on the last store, while the first one still has the busy reads made ahead of the second.
  EXPECT_EQ(late.uart_stores[2].idle_reads_after, 0u);
  EXPECT_EQ(late.uart_stores[0].busy_reads_after, 3u);  // the next store's wait
}

TEST(BoardDetectors, WholeWordStatusWaitHangsOnlyOnStrayInput) {
  sim::BoardConfig cfg;
  // A hanging wait ends only through the budget, so a small one keeps the test quick and is still
  // enough for the quiet run below to halt.
  cfg.budget = 100000;
  const auto hung = run_fixture("uart_whole_word", cfg);
  EXPECT_EQ(hung.outcome, Outcome::budget) << hung.detail;
  EXPECT_TRUE(hung.uart_stores.empty());
  // The first byte arrives after its read count: the wait before it passes.
  cfg.uart_input_after_reads = 4;
  const auto late = run_fixture("uart_whole_word", cfg);
  EXPECT_EQ(late.outcome, Outcome::budget) << late.detail;
  // One character got out before the input arrived, so the program hangs in a later wait. In the
  // run before, it hung ahead of its first store.
  EXPECT_EQ(late.console, "o");
  // An empty optional means that no input arrives at all, and the same program then prints its
  // whole text and halts.
  cfg.uart_input_after_reads.reset();
  const auto quiet = run_fixture("uart_whole_word", cfg);
  EXPECT_EQ(quiet.outcome, Outcome::halt) << quiet.detail;
  EXPECT_EQ(quiet.console, "ok\n");
  EXPECT_EQ(quiet.violations, std::vector<std::string>{});
}

TEST(BoardDetectors, CacheTraceHoldsEveryOperationInOrder) {
  const std::string elf = fixture("copy_clean");
  const auto r = run_fixture("copy_clean");
  const uint32_t flush_sync = symbol(elf, "flush_sync");
  using E = sim::CacheEvent;
  // Kind, operation and address in the order of execution. The two cache lines are 0x20 bytes
  // apart and each gets its 0x15 before its 0x10.
  const std::vector<std::tuple<E::Kind, uint32_t, uint32_t>> want = {
      {E::cache, 0x15, 0x80100000}, {E::cache, 0x10, 0x80100000},  // 0x10 runs in a delay slot
      {E::cache, 0x15, 0x80100020}, {E::cache, 0x10, 0x80100020},
      {E::sync, 0, 0},              {E::sync, 0, 0},  // the copied routine's own sync
  };
  ASSERT_EQ(r.cache_trace.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r.cache_trace[i].kind, std::get<0>(want[i])) << i;
    EXPECT_EQ(r.cache_trace[i].op, std::get<1>(want[i])) << i;
    EXPECT_EQ(r.cache_trace[i].address, std::get<2>(want[i])) << i;
  }
  EXPECT_EQ(r.cache_trace[4].pc, flush_sync);
  // Symbols give the address the routine was linked at, but it runs from the copy. Its sync is
  // therefore expected at the copy's base plus the distance of routine_sync from routine.
  EXPECT_EQ(r.cache_trace[5].pc, 0x80100000 + (symbol(elf, "routine_sync") - symbol(elf, "routine")));
  // The first routine copied to 0x80100000 has no sync; the second one,
  // copied over it, has, and the board finds it there.
  const auto twice = run_fixture("copy_twice");
  size_t syncs_at_copy = 0;
  // Each comparison adds 0 or 1. Running the old routine's instructions again after the second
  // copy would leave the count at 0.
  for (const auto& e : twice.cache_trace) syncs_at_copy += e.kind == E::sync && e.pc >= 0x80100000;
  EXPECT_EQ(syncs_at_copy, 1u);
}

TEST(BoardDetectors, WithoutTheCacheModelNothingIsFlaggedButOpsAreStillTraced) {
  sim::BoardConfig cfg;
  cfg.cache_model = false;
  const auto r = run_fixture("copy_no_writeback", cfg);
  // With the model on, this fixture reports two violations. The trace must not depend on the
  // model, so its four entries are still there.
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(r.cache_trace.size(), 4u);  // two invalidates, two syncs
}

TEST(BoardDetectors, InstructionsAreCountedExactlyAndTheBudgetHolds) {
  // Three instructions for each of the 1000 turns and four that run once, 3004 in all.
  EXPECT_EQ(run_fixture("loop_1000").instructions, 3u * 1000 + 4);
  EXPECT_EQ(run_fixture("halt").instructions, 6u);  // the loop's block once
  sim::BoardConfig cfg;
  cfg.budget = 100000;
  const auto r = run_fixture("loop_forever", cfg);
  EXPECT_LE(r.instructions, 100000u);
  // Together with the line above this accepts 99993 to 100000: a run may stop a few instructions
  // short of its budget but must not pass it.
  EXPECT_GT(r.instructions, 100000u - 8);
}

TEST(BoardDetectors, PerFunctionCountsAddUpToTheTotal) {
  sim::BoardConfig cfg;
  // The counts need symbols from the same file that is run, otherwise addresses would be credited
  // to the wrong names.
  cfg.symbols = fixture("copy_clean");
  const auto r = run_fixture("copy_clean", cfg);
  uint64_t sum = 0;
  for (const auto& [name, n] : r.function_instructions) sum += n;
  // Holds only if each instruction is credited exactly once, including those that lie under no
  // symbol.
  EXPECT_EQ(sum, r.instructions);
  EXPECT_GT(r.function_instructions.at("copy_and_flush"), 20u);
  EXPECT_EQ(r.function_instructions.at("halt_here"), 2u);
  // The routine runs at 0x80100000, where no symbol lies.
  EXPECT_EQ(r.function_instructions.at("(outside symbols)"), 16u);
}

}  // namespace

// The UART model on its own: character time counted in line-status polls,
// stray input on the receive side, and every access the writer must not make.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "sim/uart.h"

namespace {

using sim::Uart;

// The transmit side alone: the receive line stays quiet.
constexpr std::optional<uint32_t> no_input;

// The writer the loader must be: wait, store, wait.
void polite_put(Uart& u, uint32_t value) {
  while (!(u.load(Uart::lsr_offset, 4, 0) & 0x40)) {
  }
  u.store(Uart::thr_offset, 4, value, 0);
  while (!(u.load(Uart::lsr_offset, 4, 0) & 0x40)) {
  }
}

TEST(Uart, PoliteWriterSendsEveryWordAndWaitsAroundEachStore) {
  sim::Violations v;
  Uart u(3, no_input, v);
  for (uint32_t c : {0x41u, 0xFFFFFFFFu, 0x0Du}) polite_put(u, c);
  u.check_drained("halt");
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(u.console(), std::string("A\xFF\r"));
  ASSERT_EQ(u.stores().size(), 3u);
  EXPECT_EQ(u.stores()[1].value, 0xFFFFFFFFu);  // the whole word is kept
  for (const auto& s : u.stores()) EXPECT_EQ(s.busy_reads_after, 3u);
  // The wait after a store, and the next store's wait before it.
  EXPECT_EQ(u.stores()[0].idle_reads_after, 2u);
  EXPECT_EQ(u.stores()[1].idle_reads_after, 2u);
  EXPECT_EQ(u.stores()[2].idle_reads_after, 1u);
  // The boot firmware's last character was still going out.
  EXPECT_EQ(u.busy_reads_before_first_store(), 3u);
  EXPECT_EQ(u.idle_reads_before_first_store(), 1u);
}

TEST(Uart, BusyShowsHoldingRegisterEmptyButNotTransmitterEmpty) {
  sim::Violations v;
  Uart u(2, no_input, v);
  EXPECT_EQ(u.load(Uart::lsr_offset, 4, 0), 0x20u);
  EXPECT_EQ(u.load(Uart::lsr_offset, 4, 0), 0x20u);
  EXPECT_EQ(u.load(Uart::lsr_offset, 4, 0), 0x60u);
  u.store(Uart::thr_offset, 4, 0x30, 0);
  EXPECT_EQ(u.load(Uart::lsr_offset, 4, 0), 0x20u);
  EXPECT_TRUE(v.empty());
}

TEST(Uart, NoBusyTimeMeansAlwaysIdle) {
  sim::Violations v;
  Uart u(0, no_input, v);
  u.store(Uart::thr_offset, 4, 0x31, 0);
  u.store(Uart::thr_offset, 4, 0x32, 0);
  u.check_drained("halt");
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(u.load(Uart::lsr_offset, 4, 0), 0x60u);
}

TEST(Uart, StrayInputShowsDataReadyFromThenOnAndOverrunOnce) {
  struct Case {
    const char* name;
    uint32_t busy_reads;
    std::optional<uint32_t> input_after;
    std::vector<uint32_t> words;  // the status words of the reads from power-on, no store
  };
  const Case cases[] = {
      // Busy for three reads; the first byte in the second read, the second
      // one a character time (three reads) later.
      {"board default", 3, 1, {0x20, 0x21, 0x21, 0x61, 0x63, 0x61, 0x61}},
      {"input from the first read", 3, 0, {0x21, 0x21, 0x21, 0x63, 0x61}},
      {"input once the line is idle", 2, 5, {0x20, 0x20, 0x60, 0x60, 0x60, 0x61, 0x61, 0x63, 0x61}},
      {"no character time: both bytes at once", 0, 2, {0x60, 0x60, 0x63, 0x61, 0x61}},
      {"no input", 3, no_input, {0x20, 0x20, 0x20, 0x60, 0x60, 0x60}},
  };
  for (const auto& c : cases) {
    sim::Violations v;
    Uart u(c.busy_reads, c.input_after, v);
    std::vector<uint32_t> words;
    for (size_t i = 0; i < c.words.size(); ++i) words.push_back(u.load(Uart::lsr_offset, 4, 0));
    EXPECT_EQ(words, c.words) << c.name;
    EXPECT_TRUE(v.empty()) << c.name;
  }
  // Data ready stays through later characters: nothing reads the receive register.
  sim::Violations v;
  Uart u(3, 1, v);
  polite_put(u, 0x41);
  EXPECT_EQ(u.load(Uart::lsr_offset, 4, 0), 0x61u);
  u.store(Uart::thr_offset, 4, 0x42, 0);
  EXPECT_EQ(u.load(Uart::lsr_offset, 4, 0), 0x21u);
  EXPECT_TRUE(v.empty());
}

TEST(Uart, StrayInputStopsAWholeWordWriterButNotOneTestingBitSix) {
  sim::Violations v;
  Uart polite(3, 1, v);
  for (uint32_t c : {0x6Fu, 0x6Bu, 0x0Au}) polite_put(polite, c);
  polite.check_drained("halt");
  EXPECT_EQ(polite.console(), "ok\n");
  EXPECT_TRUE(v.empty());

  // Waits for the word 0x60, as if no other bit could be set.
  Uart whole_word(3, 1, v);
  uint32_t reads = 0;
  while (whole_word.load(Uart::lsr_offset, 4, 0) != 0x60 && reads < 100000) ++reads;
  EXPECT_EQ(reads, 100000u);
  EXPECT_TRUE(whole_word.stores().empty());
}

TEST(Uart, AccessesTheWriterMustNotMake) {
  struct Case {
    const char* name;
    void (*act)(Uart&);
    const char* expect;
  };
  const Case cases[] = {
      {"store while busy", [](Uart& u) { u.store(Uart::thr_offset, 4, 0x41, 0); }, "while the transmitter is busy"},
      {"store to IER", [](Uart& u) { u.store(0x04, 4, 0, 0); }, "IER"},
      {"store to LCR", [](Uart& u) { u.store(0x0C, 4, 3, 0); }, "LCR"},
      {"store to LSR", [](Uart& u) { u.store(Uart::lsr_offset, 4, 0, 0); }, "only the transmit holding register"},
      {"store past the registers", [](Uart& u) { u.store(0x40, 4, 0, 0); }, "offset 0x00000040"},
      {"load from RBR", [](Uart& u) { u.load(0x00, 4, 0); }, "only the line status register"},
      {"load from MSR", [](Uart& u) { u.load(0x18, 4, 0); }, "MSR"},
      {"byte load of LSR", [](Uart& u) { u.load(Uart::lsr_offset, 1, 0); }, "1-byte load"},
      {"byte store to THR",
       [](Uart& u) {
         while (!(u.load(Uart::lsr_offset, 4, 0) & 0x40)) {
         }
         u.store(Uart::thr_offset, 1, 0x41, 0);
       },
       "1-byte store"},
      {"moving on while the line is busy",
       [](Uart& u) {
         while (!(u.load(Uart::lsr_offset, 4, 0) & 0x40)) {
         }
         u.store(Uart::thr_offset, 4, 0x41, 0);
         u.check_drained("kernel entered");
       },
       "kernel entered while the last character"},
  };
  for (const auto& c : cases) {
    sim::Violations v;
    Uart u(3, no_input, v);
    c.act(u);
    const auto list = v.take();
    ASSERT_EQ(list.size(), 1u) << c.name;
    EXPECT_NE(list[0].find(c.expect), std::string::npos) << c.name << ": " << list[0];
  }
}

TEST(Uart, DrainCheckLooksAtEachStoreOnce) {
  sim::Violations v;
  Uart u(3, no_input, v);
  polite_put(u, 0x41);
  while (!(u.load(Uart::lsr_offset, 4, 0) & 0x40)) {
  }
  u.store(Uart::thr_offset, 4, 0x42, 0);
  u.check_drained("kernel entered");
  u.check_drained("halt loop reached");  // the same store: no second report
  EXPECT_EQ(v.take().size(), 1u);
}

}  // namespace

// The simulated MT7621 board: CPU and RAM (Unicorn), the UART, a primary-cache
// coherence model, the boot firmware and the kernel's entry, with a strict
// report of how a run ended.
//
// What the board watches, and when:
// - Kernel entry: the first fetch at kernel_address after execution has been at
//   an address at or above the loader's link base (0x82000000). Every general
//   register and Status are recorded there. With stop_at_kernel the run ends
//   there (outcome kernel); otherwise the kernel runs on, and a halt loop
//   inside the kernel region after kernel entry is its normal end (outcome
//   kernel). A halt loop anywhere else is outcome halt, with pc = the loop.
// - min_sp: the lowest stack pointer seen while executing at or above the link
//   base (the loader at its link address). Before that, sp holds the boot
//   firmware's seed, which says nothing about the loader's stack use; the seed
//   itself is never counted. sp is sampled between blocks: on entering the
//   link base and after each block there whose code may change sp.
// - UART: every 32-bit store to the holding register, with the line-status
//   reads that showed busy and idle after it. The line is busy for
//   uart_busy_reads line-status reads after each store, and at power-on
//   (CP0 Count does not run in the emulator, so character time is counted in
//   polls); busy reads show bit 5 without bit 6, idle ones both. Stray input
//   arrives on the receive side after uart_input_after_reads reads, and a
//   second byte a character time later: data ready (bit 0) from the first
//   on, overrun (bit 1) on the one read after the second. Any other UART
//   register, a store while busy, a non-word access, a device access through
//   the cached window, and reaching kernel entry or a halt before the last
//   character has been seen to leave the line are violations (sim/uart.h).
// - Caches: 32-byte lines. A store through the cached window makes its line
//   dirty in the data cache and stale for instruction fetch; op 0x15 cleans
//   the data line, op 0x10 makes the instruction line fresh. Fetching from a
//   line that is dirty or stale is a coherence violation (sim/cache_model.h
//   has the whole rule). At kernel entry every line of the kernel region
//   (the expected kernel's length, or up to the link base) must be coherent.
//   cache_trace records every cache instruction and sync executed, in order,
//   with or without the model; cache and sync instructions are found by
//   scanning code lines when they first run and again after a store into
//   them. Without the cache model there is no store tracking, so code that
//   overwrites code which already ran is not scanned again.
// - Boot firmware: the image's segment is placed at its address (or load_at)
//   and entered in kernel mode with a0..a3 = args, every other general
//   register = firmware_seed(reg), Status = status, and WatchLo, WatchHi and
//   Cause holding the firmware_* values below (the emulator keeps no Count or
//   Compare: both read 0).
// - Faults: an access outside RAM and the UART, a fetch from outside, or any
//   CPU exception ends the run (outcome fault) with the pc of the block.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "image/memory_map.h"

namespace sim {

// RAM must end below the device page.
inline constexpr uint32_t max_ram_mib = 448;

// The default instruction budget: no valid boot of the largest kernel the
// region holds may run out of it. The benchmark's worst case per byte is its
// incompressible kernel (`make bench`, payload C, 32,000,000 bytes): 207.8
// instructions per decoded byte for the whole boot, start-up copy, cache loop
// and flush included. At 208 for each of the 33,550,336 bytes of the region
// that is 6,978,469,888; half as much again covers the probe kernel's own run
// after the hand-off and streams no encoder writes (two-byte matches at
// random distances between literals measure about 272 a byte), for
// 10,467,704,832 in all.
inline constexpr uint64_t worst_boot_instructions_per_byte = 208;
inline constexpr uint64_t default_budget = uint64_t{KERNEL_REGION_LIMIT} * worst_boot_instructions_per_byte * 3 / 2;

struct BoardConfig {
  uint32_t ram_mib = 256;
  // a0..a3 as the boot firmware hands them to the image.
  std::array<uint32_t, 4> args = {0xA0A0A0A0, 0xA1A1A1A1, 0xA2A2A2A2, 0xA3A3A3A3};
  uint32_t status = 0x00400004;  // CP0 Status at entry: BEV and ERL, as a boot ROM leaves it
  std::optional<uint32_t> load_at;  // place the segment here instead of its ELF address
  uint64_t budget = default_budget;  // instructions
  bool cache_model = true;
  bool stop_at_kernel = false;  // end the run at the kernel's first instruction
  uint32_t uart_busy_reads = 3;  // line-status reads showing bit 6 clear after each THR store
  // Line-status reads before a stray byte arrives on the receive side (early
  // in every run by default, as stray input can on a real line); none: no
  // input at all.
  std::optional<uint32_t> uart_input_after_reads = 1;
  std::string symbols;  // symbolled ELF for per-function instruction counts (optional); the start-up
                        // counts at its link addresses also while it runs from the placed image
  std::optional<std::vector<uint8_t>> expect_kernel;  // compared with the kernel region at kernel entry
  uint32_t kernel_address = 0x80001000;
  uint32_t link_base = 0x82000000;  // where the loader runs once it has moved itself
};

// kernel = the probe's normal end, or kernel entry with stop_at_kernel.
enum class Outcome { kernel, halt, fault, budget };

struct Registers {
  std::array<uint32_t, 32> gpr{};
  uint32_t status = 0;
  uint32_t pc = 0;
};

struct CacheEvent {
  enum Kind { cache, sync } kind;
  uint32_t op;       // the cache instruction's op field; for sync, its stype
  uint32_t address;  // effective address of a cache op; 0 for sync
  uint32_t pc;
};

// One 32-bit store to the transmit holding register, in order, with the
// line-status reads that showed busy / idle between this store and the next
// store (or the end of the run).
struct UartStore {
  uint32_t value;
  uint32_t busy_reads_after;
  uint32_t idle_reads_after;
};

struct Report {
  Outcome outcome = Outcome::fault;
  uint32_t pc = 0;
  std::string console;  // bytes as sent on the line
  std::vector<UartStore> uart_stores;
  std::vector<std::string> violations;
  Registers firmware_entry;
  std::optional<Registers> kernel_entry;
  std::vector<CacheEvent> cache_trace;
  uint64_t instructions = 0;
  uint32_t min_sp = 0xFFFFFFFF;  // 0xFFFFFFFF when never at the link base
  std::map<std::string, uint64_t> function_instructions;
  std::string detail;  // how the run ended, in words
  // Line-status reads before the first store: the first wait, for whatever the
  // boot firmware left on the line.
  uint32_t uart_busy_reads_before_first_store = 0;
  uint32_t uart_idle_reads_before_first_store = 0;
};

class Board {
 public:
  explicit Board(BoardConfig cfg = {});
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  Board(Board&&) noexcept;
  Board& operator=(Board&&) noexcept;

  // The boot firmware: check the ELF file and place its one segment.
  void load_elf(const std::string& path);
  // Seed RAM before the run (cached or uncached window address).
  void write(uint32_t vaddr, const std::vector<uint8_t>& bytes);
  // Entry point when no ELF was loaded (write() then set_entry()).
  void set_entry(uint32_t vaddr);
  Report run();
  // Inspect RAM after the run.
  std::vector<uint8_t> read(uint32_t vaddr, size_t len) const;
  uint32_t read_word(uint32_t vaddr) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The value the boot firmware leaves in general register reg (not zero or a0-a3).
uint32_t firmware_seed(unsigned reg);
// What the boot firmware leaves in the CP0 registers the loader must clear.
// No watch is armed (WatchLo bits 2..0 clear) and no interrupt is pending.
inline constexpr uint32_t firmware_watchlo = 0x8BADF000;
inline constexpr uint32_t firmware_watchhi = 0x40A50AA8;
inline constexpr uint32_t firmware_cause = 0x08800000;  // DC and IV
const char* register_name(unsigned reg);  // o32 name: "zero", "at", "v0", ...
const char* outcome_name(Outcome);

nlohmann::json to_json(const Report&);

}  // namespace sim

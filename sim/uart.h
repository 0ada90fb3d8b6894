// The MT7621's first UART as the loader sees it: a 16550 with registers 4
// bytes apart, each read or written as one 32-bit word. Only the transmit
// holding register (stores) and the line status register (loads) may be
// touched; anything else is a violation.
//
// Time is counted in line-status reads (the emulator's Count does not run).
// Character time: after each store the transmitter stays busy for a number
// of reads. While busy the status shows holding-register-empty (bit 5) but
// not transmitter-empty (bit 6), so a writer that polls the wrong bit stores
// while the line is busy. At power-on the boot firmware's last character is
// still going out: the first reads show busy too.
//
// Receive side: a real line also carries stray input (a key pressed at the
// console, noise at power-on), and the status word shows it. When input is
// on, a byte arrives after a given number of reads and a second one a
// character time later. Data ready (bit 0) stays set from the first on,
// because the loader never reads the receive register; overrun (bit 1) is
// shown by the first read after the second byte, which clears it, as on a
// 16550. A writer that compares the whole word instead of testing bit 6 then
// never sees the value it waits for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/violations.h"

namespace sim {

class Uart {
 public:
  static constexpr uint32_t thr_offset = 0x00;
  static constexpr uint32_t lsr_offset = 0x14;
  static constexpr uint32_t register_block = 0x100;  // offsets 0x00..0xFF belong to the UART
  // Line status bits.
  static constexpr uint32_t lsr_data_ready = 0x01;
  static constexpr uint32_t lsr_overrun = 0x02;
  static constexpr uint32_t lsr_thr_empty = 0x20;
  static constexpr uint32_t lsr_transmitter_empty = 0x40;  // holding and shift register

  // input_after_reads: reads before the first stray byte arrives; none: the
  // receive line stays quiet.
  Uart(uint32_t busy_reads, std::optional<uint32_t> input_after_reads, Violations& violations);

  // offset is relative to the UART's base; where = how the board names the
  // place of the access (the current block) in a message.
  uint32_t load(uint32_t offset, unsigned size, uint32_t where);
  void store(uint32_t offset, unsigned size, uint32_t value, uint32_t where);

  // A boot must not move on (into the kernel, or into a halt) while its last
  // character is still on the line; checks each store once.
  void check_drained(const char* moment);

  const std::string& console() const { return console_; }
  const std::vector<UartStore>& stores() const { return stores_; }
  uint32_t busy_reads_before_first_store() const { return busy_before_; }
  uint32_t idle_reads_before_first_store() const { return idle_before_; }

 private:
  uint32_t receive_status();  // bits 0 and 1 for the read being made

  uint32_t busy_reads_;
  std::optional<uint32_t> input_after_;
  Violations& violations_;
  uint32_t busy_left_;
  uint64_t reads_ = 0;          // line-status reads so far
  bool overrun_shown_ = false;  // a read has reported (and so cleared) the overrun
  std::string console_;
  std::vector<UartStore> stores_;
  uint32_t busy_before_ = 0, idle_before_ = 0;
  size_t drained_checked_ = 0;  // stores already checked by check_drained
};

}  // namespace sim

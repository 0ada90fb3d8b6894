// The MT7621's first UART as the loader sees it: a 16550 with registers 4
// bytes apart, each read or written as one 32-bit word. Only the transmit
// holding register (stores) and the line status register (loads) may be
// touched; anything else is a violation.
//
// Character time: after each store the transmitter stays busy for a number of
// line-status reads (the emulator's Count does not run, so time is counted in
// polls). While busy the status shows holding-register-empty (bit 5) but not
// transmitter-empty (bit 6), so a writer that polls the wrong bit stores while
// the line is busy. At power-on the boot firmware's last character is still
// going out: the first reads show busy too.
#pragma once

#include <cstdint>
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
  static constexpr uint32_t lsr_busy = 0x20;          // THRE set, TEMT clear
  static constexpr uint32_t lsr_idle = 0x60;          // THRE and TEMT set

  Uart(uint32_t busy_reads, Violations& violations);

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
  uint32_t busy_reads_;
  Violations& violations_;
  uint32_t busy_left_;
  std::string console_;
  std::vector<UartStore> stores_;
  uint32_t busy_before_ = 0, idle_before_ = 0;
  size_t drained_checked_ = 0;  // stores already checked by check_drained
};

}  // namespace sim

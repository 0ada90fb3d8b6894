/*
 * Models a transmitter and a receive line whose clock is the number of line-status reads. A store
 * records the word, appends its low byte to the console and restarts the busy countdown. Each
 * status read uses up one step of that countdown and is credited to the latest store, or to the
 * time before the first one. check_drained later uses those credits to tell whether the writer saw
 * the line go idle. Broken rules go to the shared violation list and do not stop the run.
 */
#include "sim/uart.h"

#include <cstdio>

namespace sim {

// The mask keeps the text at eight digits where unsigned long has 64 bits, so it fits the buffer.
std::string hex32(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", value & 0xFFFFFFFFul);
  return text;
}

namespace {

// Offset 0x14 gives index 5, LSR. Offsets between registers or from 0x20 up get the plain word.
const char* uart_register_name(uint32_t offset) {
  static const char* const names[] = {"RBR/THR", "IER", "IIR/FCR", "LCR", "MCR", "LSR", "MSR", "SCR"};
  return offset % 4 == 0 && offset / 4 < 8 ? names[offset / 4] : "register";
}

}  // namespace

Uart::Uart(uint32_t busy_reads, std::optional<uint32_t> input_after_reads, Violations& violations)
    : busy_reads_(busy_reads), input_after_(input_after_reads), violations_(violations), busy_left_(busy_reads) {}

uint32_t Uart::receive_status() {
  // The count before this read: with input after 0 reads, the very first read already shows data.
  const uint64_t before = reads_++;
  if (!input_after_) return 0;
  // The second byte follows the first by one character time, the line's
  // speed being the same both ways.
  const uint64_t first = *input_after_, second = first + busy_reads_;
  if (before < first) return 0;
  if (before < second || overrun_shown_) return lsr_data_ready;
  // With first = 3 and 40 busy reads, reads 0 to 2 show nothing, 3 to 42 data ready, 43 also the
  // overrun, and later ones data ready alone.
  overrun_shown_ = true;
  return lsr_data_ready | lsr_overrun;
}

uint32_t Uart::load(uint32_t offset, unsigned size, uint32_t where) {
  if (offset != lsr_offset) {
    violations_.add("UART: load from " + std::string(uart_register_name(offset)) + " at offset " +
                    hex32(offset) + " (only the line status register may be read), in block at " +
                    hex32(where));
    // Returns before the countdown and the read counter, so a forbidden load does not advance
    // time.
    return 0;
  }
  if (size != 4)
    violations_.add("UART: " + std::to_string(size) +
                    "-byte load from the line status register (must be a 32-bit load), in block at " +
                    hex32(where));
  // Sampled before the decrement, so a countdown of 40 yields exactly 40 busy reads and the 41st
  // shows idle.
  const bool busy = busy_left_ > 0;
  if (busy) --busy_left_;
  if (stores_.empty()) {
    (busy ? busy_before_ : idle_before_) += 1;
  } else {
    (busy ? stores_.back().busy_reads_after : stores_.back().idle_reads_after) += 1;
  }
  return (busy ? lsr_thr_empty : lsr_thr_empty | lsr_transmitter_empty) | receive_status();
}

void Uart::store(uint32_t offset, unsigned size, uint32_t value, uint32_t where) {
  if (offset != thr_offset) {
    violations_.add("UART: store of " + hex32(value) + " to " + std::string(uart_register_name(offset)) +
                    " at offset " + hex32(offset) +
                    " (only the transmit holding register may be written), in block at " + hex32(where));
    return;
  }
  if (size != 4)
    violations_.add("UART: " + std::to_string(size) +
                    "-byte store to the holding register (must be a 32-bit store), in block at " +
                    hex32(where));
  if (busy_left_ > 0)
    violations_.add("UART: store of " + hex32(value) +
                    " to the holding register while the transmitter is busy (store " +
                    std::to_string(stores_.size()) + "), in block at " + hex32(where));
  // A store that broke a rule above is still recorded, so the console shows what the loader sent.
  stores_.push_back({value, 0, 0});
  console_.push_back(char(value & 0xFF));
  busy_left_ = busy_reads_;
}

void Uart::check_drained(const char* moment) {
  // Also covers a run without stores, where both are 0 and back() below would have no element.
  if (stores_.size() == drained_checked_) return;
  drained_checked_ = stores_.size();
  // With no busy time configured the line is idle at once, and no poll is required.
  if (stores_.back().idle_reads_after == 0 && busy_reads_ > 0)
    violations_.add(std::string("UART: ") + moment + " while the last character (store " +
                    std::to_string(stores_.size() - 1) + ", " + hex32(stores_.back().value) +
                    ") was still on the line: no line-status read showed the transmitter empty");
}

}  // namespace sim

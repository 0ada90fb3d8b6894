/*
 * Sends bytes through two memory-mapped registers by spinning on a status bit, so probe_put
 * returns once the last byte has left the transmitter and its caller may halt.
 */
#include "probe/probe_uart.h"

#include <cstdint>

namespace {

volatile std::uint32_t* const transmit_holding = reinterpret_cast<volatile std::uint32_t*>(0xBE000C00);
volatile std::uint32_t* const line_status = reinterpret_cast<volatile std::uint32_t*>(0xBE000C14);
constexpr std::uint32_t transmitter_empty = 0x40;

void wait_until_empty() {
  while (!(*line_status & transmitter_empty)) {
  }
}

}  // namespace

void probe_put(const char* text, unsigned length) {
  for (unsigned i = 0; i < length; ++i) {
    wait_until_empty();
    *transmit_holding = static_cast<unsigned char>(text[i]);
    wait_until_empty();
  }
}

#include "console/uart_put_byte.h"

#include "image/memory_map.h"

namespace {

// UART registers through the uncached window, so every access reaches the
// device in program order.
constexpr uint32_t uart_register_address(uint32_t index)
{
    return UNCACHED_WINDOW + UART_PHYSICAL_BASE + index * UART_REGISTER_STRIDE;
}

volatile uint32_t* uart_register(uint32_t index)
{
    return reinterpret_cast<volatile uint32_t*>(uart_register_address(index));
}

// Waits for the whole transmitter (holding and shift register) to be empty.
// No time-out: a UART that never drains keeps the loader here.
void wait_transmitter_empty()
{
    while ((*uart_register(UART_LSR_INDEX) & UART_LSR_TEMT) == 0) {
    }
}

}  // namespace

extern "C" void uart_put_byte(int32_t character)
{
    wait_transmitter_empty();
    *uart_register(UART_THR_INDEX) = static_cast<uint32_t>(character);
    // Return only once the byte has left the shift register, so that the
    // line is idle whenever no call is in progress (before the kernel jump
    // and before a halt).
    wait_transmitter_empty();
}

// The UART transmitter: hands one byte to the serial console's transmit
// holding register by polling. Its only caller is console_write.
#pragma once

#include <stdint.h>

// The character is a signed byte widened to a 32-bit word; the word is stored
// as it comes (the UART sends its low 8 bits).
extern "C" void uart_put_byte(int32_t character);

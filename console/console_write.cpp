#include "console/console_write.h"

#include "console/uart_put_byte.h"

extern "C" void console_write(const char* bytes, int32_t length)
{
    if (length == 1 && bytes[0] == '\0') {
        return;
    }
    for (int32_t index = 0; index < length; ++index) {
        // Bytes are signed characters whatever the build's char is, so 0xFF
        // reaches the transmitter as the word 0xFFFFFFFF.
        const int32_t character = static_cast<signed char>(bytes[index]);
        uart_put_byte(character);
        if (character == '\n') {
            uart_put_byte('\r');
        }
    }
}

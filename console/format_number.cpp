#include "console/format_number.h"

extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base,
                                      uint32_t negative, int32_t width,
                                      uint32_t left_adjust, uint32_t pad,
                                      uint32_t upper_case)
{
    // The field is built back to front in place (least significant digit
    // first) and put in order by one reversal: no second buffer, no table.
    const char letter = upper_case != 0 ? 'A' : 'a';
    int32_t n = 0;
    do {
        const uint32_t digit = value % base;
        value /= base;
        buffer[n++] = static_cast<char>(digit < 10 ? '0' + digit : letter + (digit - 10));
    } while (value != 0);
    if (negative != 0) {
        buffer[n++] = '-';
    }

    const int32_t length = n < width ? width : n;
    const char pad_byte = static_cast<char>(pad & 0xFF);

    // The part of the field the reversal puts in order: 0 to last.
    int32_t last = length - 1;
    if (left_adjust != 0) {
        for (int32_t i = n; i < length; ++i) {
            buffer[i] = ' ';
        }
        last = n - 1;  // the blanks stay at the end
    } else if (negative != 0 && pad_byte == '0') {
        // Zero fill goes between the sign and the digits: the '-' moves to
        // the far end, which the reversal turns into the first byte.
        for (int32_t i = n - 1; i < length - 1; ++i) {
            buffer[i] = '0';
        }
        buffer[length - 1] = '-';
    } else {
        for (int32_t i = n; i < length; ++i) {
            buffer[i] = pad_byte;
        }
    }
    // One reversal in place, written here rather than as a helper: the
    // formatter calls no other routine.
    for (int32_t low = 0, high = last; low < high; ++low, --high) {
        const char byte = buffer[low];
        buffer[low] = buffer[high];
        buffer[high] = byte;
    }
    return length;
}

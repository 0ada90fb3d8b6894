/*
 * Counts digits by repeated division, as format_number does, so zero still takes one digit.
 */
#include "console/number_field_length.h"

int32_t number_field_length(uint32_t value, uint32_t base, uint32_t negative,
                                 int32_t width)
{
    int32_t n = 0;
    do {
        value /= base;
        ++n;
    } while (value != 0);
    if (negative != 0) {
        ++n;
    }
    return n < width ? width : n;
}

// Length of a numeric field before it is formed, so that the print engine can
// refuse an over-long field without writing a byte of it.
#pragma once

#include <stdint.h>

// The length format_number returns for the same value, base, sign and width.
int32_t number_field_length(uint32_t value, uint32_t base, uint32_t negative,
                                 int32_t width);

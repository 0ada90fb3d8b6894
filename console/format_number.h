// The number formatter: forms one numeric field (digits in base 2, 8, 10 or
// 16, an optional '-', padding to a minimum width) in a caller's buffer.
#pragma once

#include <stdint.h>

// Returns the field length L = max(width, digits + sign), signed comparison.
// Writes exactly the bytes 0 to L - 1 of the buffer and nothing else; no
// terminator. Flags act on any non-zero value; only the low byte of pad is
// used, and a left-adjusted field is padded with blanks whatever pad is.
// The caller guarantees a base of 2, 8, 10 or 16 and a buffer of L bytes.
extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base,
                                      uint32_t negative, int32_t width,
                                      uint32_t left_adjust, uint32_t pad,
                                      uint32_t upper_case);

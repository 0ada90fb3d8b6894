// The console's own texts. Like every message, they live in the image's
// message section (image/message_text.h), never in a string literal.
#pragma once

#include <stdint.h>

// A lone NUL: the print engine closes every format with this one-byte run,
// which the console writer sends nothing for.
extern const char empty_text[];

// What the print engine writes before it halts on an over-long run or field.
extern const char msg_lp_print_fatal[];
inline constexpr int32_t msg_lp_print_fatal_length = 24;

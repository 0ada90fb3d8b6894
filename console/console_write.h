// The console writer: sends one run of bytes to the serial console, each line
// feed followed by a carriage return.
#pragma once

#include <stdint.h>

// A length of 0 or less writes nothing and reads nothing; a run of length 1
// holding NUL writes nothing (the print engine closes every format with one).
extern "C" void console_write(const char* bytes, int32_t length);

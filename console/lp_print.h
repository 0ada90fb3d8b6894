// The print engine: walks a format and writes its literal text and its
// conversions ('b', 'o'/'O', 'd'/'D', 'u'/'U', 'x', 'X', 'c', 's' with the
// flags 'l', '-', '0', a width and an ignored precision) to the console.
#pragma once

#include <stdint.h>

// arguments: the first of the 32-bit argument words, 4 bytes apart. Each
// conversion that takes an argument reads one word; an 's' word is the address
// of a NUL-terminated string (0: an empty string). A literal run or a field
// longer than 256 bytes writes "fatal error in lp_Print!" and enters the halt
// loop, with nothing of that run or field formed or written.
extern "C" void lp_Print(const char* format, const uint32_t* arguments);

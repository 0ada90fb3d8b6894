// The console's entry point for the rest of the loader.
#pragma once

// Prints a message: format is the message text, followed by one 32-bit
// argument word for each conversion in it that takes one (an integer, a
// character passed as an integer, or the address of a string). Never returns
// when the message has a run or field longer than 256 bytes.
extern "C" void console_printf(const char* format, ...);

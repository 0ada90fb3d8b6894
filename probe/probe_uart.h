// The probe's own console output: polled, one 32-bit store per byte, waiting
// for the transmitter to be empty before and after each store.
#pragma once

void probe_put(const char* text, unsigned length);

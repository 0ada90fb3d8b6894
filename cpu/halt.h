// The halt loop: where every fatal stop ends. It never returns, resets
// nothing and touches no device. The host build replaces it with one that
// hands control back to the test.
#pragma once

extern "C" [[noreturn]] void halt_loop();

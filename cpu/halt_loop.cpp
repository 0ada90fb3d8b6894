#include "cpu/halt.h"

extern "C" [[noreturn]] void halt_loop()
{
    // A branch to itself; the empty asm keeps the compiler from treating the
    // loop as removable.
    for (;;) {
        asm volatile("");
    }
}

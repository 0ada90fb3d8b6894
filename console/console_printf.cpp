#include "console/console.h"

#include "console/lp_print.h"

#include <stdarg.h>
#include <stdint.h>

// On MIPS o32 the call's argument words already form the array that lp_Print
// reads: va_start stores a1 to a3 into the caller's argument save area at 4,
// 8 and 12 bytes above the incoming stack pointer, the fifth and later words
// follow at 16, 20, ... (where the caller put them), and va_list is a plain
// pointer to the next word. Any other convention needs another entry.
#if !defined(__mips__) || !defined(_MIPS_SIM) || _MIPS_SIM != _ABIO32
#error "console_printf relies on the MIPS o32 layout of variable arguments"
#endif

namespace {

template <typename T>
struct is_plain_pointer {
    static constexpr bool value = false;
};
template <typename T>
struct is_plain_pointer<T*> {
    static constexpr bool value = true;
};

static_assert(is_plain_pointer<va_list>::value, "o32 va_list is a pointer into the argument words");
static_assert(sizeof(void*) == sizeof(uint32_t), "an address is one argument word");

}  // namespace

extern "C" void console_printf(const char* format, ...)
{
    va_list words;
    va_start(words, format);
    lp_Print(format, reinterpret_cast<const uint32_t*>(words));
    va_end(words);
}

// Host build only: the formatted-print entry for host code and tests. The host
// calling convention does not lay variable arguments out as 32-bit words in
// memory, so the words are gathered into an array here and handed to the same
// lp_Print the loader runs.
#pragma once

#include "console/lp_print.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace console_host {

// One argument word, as the loader's caller would pass it: integers and
// characters as 32-bit words (signed ones sign-extended), a string as its
// address, which must therefore lie below 4 GiB.
template <typename T>
std::uint32_t argument_word(T argument)
{
    if constexpr (std::is_pointer_v<T>) {
        const auto address = reinterpret_cast<std::uintptr_t>(argument);
        if (address > UINT32_MAX) {
            throw std::invalid_argument("console_printf on the host: a string argument must lie below 4 GiB");
        }
        return static_cast<std::uint32_t>(address);
    } else if constexpr (std::is_null_pointer_v<T>) {
        return 0;
    } else {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "argument words are integers or addresses");
        static_assert(sizeof(T) <= sizeof(std::uint32_t), "an argument is at most one 32-bit word");
        return static_cast<std::uint32_t>(argument);
    }
}

}  // namespace console_host

template <typename... Arguments>
void console_printf_host(const char* format, Arguments... arguments)
{
    // One spare word so that the array exists for a call without arguments.
    const std::uint32_t words[sizeof...(Arguments) + 1] = {console_host::argument_word(arguments)..., 0};
    lp_Print(format, words);
}

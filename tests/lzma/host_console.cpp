/*
 * One function-local static list takes each console_printf format without its arguments and grows
 * until a caller clears it; halt_loop leaves by exception.
 */
#include "tests/lzma/host_console.h"

#include "console/console.h"
#include "cpu/halt.h"

namespace lzmatest {

std::vector<std::string>& printed()
{
    static std::vector<std::string> formats;
    return formats;
}

}  // namespace lzmatest

extern "C" void console_printf(const char* format, ...)
{
    lzmatest::printed().emplace_back(format);
}

extern "C" [[noreturn]] void halt_loop()
{
    throw lzmatest::Halted{};
}

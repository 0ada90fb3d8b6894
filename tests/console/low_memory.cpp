/*
 * Maps anonymous pages below 4 GiB, so that a pointer into them survives being cut to a 32-bit
 * argument word. Each of the three public helpers takes pages from the same mapper and differs in
 * what it copies there and which pages it leaves inaccessible. Nothing is unmapped, so returned
 * addresses stay valid until the process ends.
 */
#include "tests/console/low_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace console_test {
namespace {

char* map_low(std::size_t size, int protection)
{
    void* memory = mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::runtime_error("mmap(MAP_32BIT) failed");
    }
    if (reinterpret_cast<std::uintptr_t>(memory) + size > (std::uintptr_t{1} << 32)) {
        throw std::runtime_error("mmap(MAP_32BIT) returned memory above 4 GiB");
    }
    return static_cast<char*>(memory);
}

std::size_t page_size()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

std::uint32_t low_string(std::string_view text)
{
    char* memory = map_low(text.size() + 1, PROT_READ | PROT_WRITE);
    std::memcpy(memory, text.data(), text.size());
    memory[text.size()] = '\0';
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(memory));
}

const char* bytes_before_guard_page(std::string_view bytes)
{
    const std::size_t page = page_size();
    // Rounds up to whole pages, since protection works by the page: with 4096-byte pages, 257
    // bytes get 4096 readable ones and the copy starts at offset 3839.
    const std::size_t readable = (bytes.size() + page - 1) / page * page;
    char* memory = map_low(readable + page, PROT_READ | PROT_WRITE);
    if (mprotect(memory + readable, page, PROT_NONE) != 0) {
        throw std::runtime_error("mprotect failed");
    }
    char* start = memory + readable - bytes.size();
    std::memcpy(start, bytes.data(), bytes.size());
    return start;
}

const char* inaccessible_address()
{
    // Mapped on the first call; later calls return the same page.
    static const char* page = map_low(page_size(), PROT_NONE);
    return page;
}

}  // namespace console_test

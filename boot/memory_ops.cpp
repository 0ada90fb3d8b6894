// memcpy and memset for the freestanding image: the compiler may emit calls
// to them, and the LZMA decoder uses memcpy.
#include <cstddef>

// Keep the compiler from turning these loops back into calls to themselves.
#define NO_LIBCALL_PATTERNS [[gnu::optimize("no-tree-loop-distribute-patterns")]]

extern "C" {

NO_LIBCALL_PATTERNS void* memcpy(void* destination, const void* source, std::size_t count)
{
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    while (count-- != 0) {
        *d++ = *s++;
    }
    return destination;
}

NO_LIBCALL_PATTERNS void* memset(void* destination, int value, std::size_t count)
{
    auto* d = static_cast<unsigned char*>(destination);
    while (count-- != 0) {
        *d++ = static_cast<unsigned char>(value);
    }
    return destination;
}

}

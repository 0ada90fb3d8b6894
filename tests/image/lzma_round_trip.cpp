/*
 * Checks a payload by decoding it in one call and turning each way it can fall short, from a short
 * header to bytes left over, into a text for the test to print.
 */
#include "tests/image/lzma_round_trip.h"

#include <cstdlib>

#include "LzmaDec.h"

namespace imagetest {
namespace {

void* sdk_alloc(void*, size_t size) { return std::malloc(size); }
void sdk_free(void*, void* address) { std::free(address); }
ISzAlloc allocator{sdk_alloc, sdk_free};

}  // namespace

Decoded decode_payload(const std::vector<std::uint8_t>& payload)
{
    Decoded d;
    if (payload.size() < 13) {
        d.problem = "shorter than its header";
        return d;
    }
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i) {
        // The size is little-endian in bytes 5 to 12, so the loop starts at byte 12.
        size = size << 8 | payload[5 + i];
    }
    d.bytes.resize(size);
    // Both lengths go in as capacities and come back as the counts produced and consumed, which
    // the checks below rely on.
    SizeT out_len = size;
    SizeT in_len = payload.size() - 13;
    ELzmaStatus status{};
    SRes res = LzmaDecode(d.bytes.data(), &out_len, payload.data() + 13, &in_len, payload.data(), LZMA_PROPS_SIZE,
                          LZMA_FINISH_END, &status, &allocator);
    if (res != SZ_OK) {
        d.problem = "decoder error " + std::to_string(res);
    } else if (out_len != size) {
        d.problem = "decoded " + std::to_string(out_len) + " of " + std::to_string(size) + " bytes";
    } else if (status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK) {
        d.problem = "stream status " + std::to_string(status) + " (an end marker, or not finished)";
    } else if (in_len != payload.size() - 13) {
        d.problem = "stream has " + std::to_string(payload.size() - 13 - in_len) + " bytes after its end";
    }
    return d;
}

}  // namespace imagetest

#include "image/kernel_packer.h"

#include "image/memory_map.h"
#include "image/tool_files.h"

#include <array>
#include <cstdlib>
#include <thread>

#include "LzmaEnc.h"

namespace image {
namespace {

void* sdk_alloc(void*, size_t size)
{
    return size == 0 ? nullptr : std::malloc(size);
}

void sdk_free(void*, void* address)
{
    std::free(address);
}

ISzAlloc allocator{sdk_alloc, sdk_free};

// The smallest dictionary the format allows.
constexpr std::uint32_t minimum_dictionary = 1u << 12;

std::string sdk_error(SRes code)
{
    switch (code) {
    case SZ_ERROR_MEM: return "out of memory";
    case SZ_ERROR_PARAM: return "encoder rejected its settings";
    case SZ_ERROR_OUTPUT_EOF: return "compressed stream outgrew its buffer";
    default: return "error " + std::to_string(code);
    }
}

}  // namespace

std::string kernel_refusal(std::span<const std::uint8_t> kernel, std::uint64_t size)
{
    if (size == 0) {
        return "is empty; a kernel image has at least one byte";
    }
    if (looks_like_elf(kernel)) {
        return "is an ELF file, not a raw kernel image; make the raw image with "
               "`mipsel-linux-gnu-objcopy -O binary vmlinux vmlinux.bin`";
    }
    if (size > KERNEL_REGION_LIMIT) {
        return "is " + std::to_string(size) + " bytes; decoded at the kernel load address it must end " +
               "at the link base, so at most " + std::to_string(KERNEL_REGION_LIMIT) + " bytes";
    }
    return {};
}

std::uint32_t packer_dictionary_size(std::size_t size)
{
    // The decoder writes straight into the kernel region, so the dictionary
    // costs the loader no memory: one that spans the whole kernel lets every
    // match reach back to its start. The kernel region's limit caps it.
    return size < minimum_dictionary ? minimum_dictionary : static_cast<std::uint32_t>(size);
}

namespace {

// One encoding at the strongest settings but for the fast-bytes count.
PackResult encode(std::span<const std::uint8_t> kernel, int fast_bytes)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 9;
    props.dictSize = packer_dictionary_size(kernel.size());
    props.lc = packer_lc;
    props.lp = packer_lp;
    props.pb = packer_pb;
    props.algo = 1;          // normal (optimal parsing), not fast
    props.btMode = 1;        // binary-tree match finder
    props.numHashBytes = 4;  // bt4
    props.fb = fast_bytes;
    props.mc = 1u << 30;     // no cut on the match finder's search
    props.writeEndMark = 0;  // the header's size ends the stream
    props.numThreads = 1;

    PackResult result;
    CLzmaEncHandle encoder = LzmaEnc_Create(&allocator);
    if (encoder == nullptr) {
        result.error = sdk_error(SZ_ERROR_MEM);
        return result;
    }
    SRes res = LzmaEnc_SetProps(encoder, &props);
    // Incompressible input grows by a few bytes per 64 KiB; leave ample room.
    std::vector<std::uint8_t> out(payload_header_size + kernel.size() + kernel.size() / 16 + 4096);
    SizeT props_size = LZMA_PROPS_SIZE;
    if (res == SZ_OK) {
        res = LzmaEnc_WriteProperties(encoder, out.data(), &props_size);
    }
    SizeT stream_size = out.size() - payload_header_size;
    if (res == SZ_OK) {
        res = LzmaEnc_MemEncode(encoder, out.data() + payload_header_size, &stream_size, kernel.data(),
                                kernel.size(), 0, nullptr, &allocator, &allocator);
    }
    LzmaEnc_Destroy(encoder, &allocator, &allocator);
    if (res != SZ_OK) {
        result.error = sdk_error(res);
        return result;
    }
    // Decoded size, 64-bit little-endian, after the five property bytes.
    const std::uint64_t size = kernel.size();
    for (std::size_t i = 0; i < 8; ++i) {
        out[LZMA_PROPS_SIZE + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    out.resize(payload_header_size + stream_size);
    result.payload = std::move(out);
    return result;
}

}  // namespace

PackResult pack_kernel(std::span<const std::uint8_t> kernel)
{
    // The optimal parser's result moves unpredictably with the fast-bytes
    // count (by about 0.1%, either way, from input to input), so a few counts
    // are tried side by side and the smallest stream is kept; 273, the
    // longest match, is among them.
    std::array<PackResult, packer_fast_bytes.size()> results;
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < packer_fast_bytes.size(); ++i) {
        workers.emplace_back([&, i] { results[i] = encode(kernel, packer_fast_bytes[i]); });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    PackResult* best = nullptr;
    for (auto& r : results) {
        if (!r.error.empty()) {
            return std::move(r);
        }
        if (best == nullptr || r.payload.size() < best->payload.size()) {
            best = &r;
        }
    }
    return std::move(*best);
}

}  // namespace image

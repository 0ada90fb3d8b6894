// Linking the loader's objects around a payload with the project's link step,
// and the sizes of the result.
#pragma once

#include <cstdint>
#include <filesystem>

namespace bench {

struct Tools {
    std::filesystem::path source_dir;  // the repository (link step, target build's sources)
    std::filesystem::path build_dir;   // the host build (bin/, target/)
    std::filesystem::path bench_dir;   // the benchmark's own files, under the build
    std::filesystem::path bin(const char* name) const { return build_dir / "bin" / name; }
};

struct LinkedImage {
    std::filesystem::path elf;             // the image file the boot firmware takes
    std::filesystem::path sym_elf;         // every symbol, at link addresses
    std::uint32_t code_bytes = 0;          // .text
    std::uint32_t rodata_bytes = 0;        // .rodata (the message texts)
    std::uint32_t payload_bytes = 0;       // .payload
    std::uint32_t decoder_code_bytes = 0;  // functions of the decoding and workspace phases
    std::uint64_t image_bytes = 0;         // the raw image
    std::uint32_t copied_bytes = 0;        // what the start-up copies: link base up to the loader variables
};

// Links LOADER_OBJECT around PAYLOAD into OUT_DIR (image/link-image).
LinkedImage link_image(const Tools& tools, const std::filesystem::path& loader_object,
                       const std::filesystem::path& payload, const std::filesystem::path& out_dir);

}  // namespace bench

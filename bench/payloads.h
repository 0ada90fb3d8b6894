// The benchmark's payloads: raw kernel images made of real MIPS32 code from
// the cross toolchain's libraries, so that the decoder meets the statistics
// of compiled code rather than of synthetic data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct Payload {
    std::string name;
    std::string recipe;  // how it was made, for the table's notes
    std::vector<std::uint8_t> kernel;
    std::filesystem::path file;  // KERNEL written out for the packer and the compressors
};

// The size of the large payload: a full router kernel, not a small one.
inline constexpr std::size_t large_payload_size = 9'067'987;

// A: libc.so.6 and libstdc++.so.6.0.30, each as its loadable image
// (objcopy -O binary), one after the other.
Payload small_payload(const std::filesystem::path& work_dir);

// B: A, then the loadable images of more shared libraries, then the code
// sections of the members of static libraries (libc.a, libstdc++.a, libm.a,
// libgcc.a, as far as needed), cut at large_payload_size.
Payload large_payload(const std::filesystem::path& work_dir, const Payload& small);

// The size of the incompressible payload: near the most whose payload, a
// little longer than the kernel itself, still fits the image.
inline constexpr std::size_t incompressible_payload_size = 32'000'000;

// C: pseudo-random bytes, the same on every run. Nearly every byte becomes a
// literal, the decoder's dearest symbol per byte: the worst case a real
// encoder's stream gives, which board-sim's default budget is made from.
Payload incompressible_payload(const std::filesystem::path& work_dir);

}  // namespace bench
